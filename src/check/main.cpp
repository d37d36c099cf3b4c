// The checker program: judges a game folder's Glowmender folder as the plugin would, before the
// game is started. Usage: GlowmenderCheck [--no-wait] [GAME_FOLDER].
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check/checker.h"
#include "check/platform.h"

namespace {

constexpr int badUsage = 2;

int usage(const char* problem) {
    std::fprintf(
        stderr,
        "%s\n"
        "Usage: GlowmenderCheck [--no-wait] [GAME_FOLDER]\n"
        "Checks the Glowmender folder in GAME_FOLDER (by default the folder this program\n"
        "lies in when it holds one, else the current folder) as the plugin would.\n"
        "Exit status: 0 nothing is wrong, 1 something is, 2 bad usage or no such folder.\n",
        problem);
    return badUsage;
}

bool holdsPluginFolder(const std::string& folder) {
    std::vector<FolderEntry> entries;
    if (folder.empty() || !checkerPlatform.list(folder, entries)) {
        return false;
    }
    for (const FolderEntry& entry : entries) {
        std::string name = entry.name;
        for (char& c : name) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        if (entry.directory && name == "glowmender") {
            return true;
        }
    }
    return false;
}

int run(int argc, char** argv, bool& wait) {
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-wait") == 0) {
            wait = false;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            wait = false;
            usage("GlowmenderCheck: checks a game folder before the game is started.");
            return 0;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return usage((std::string("Unknown option: ") + argv[i]).c_str());
        } else if (!folder.empty()) {
            return usage("Name one game folder at most.");
        } else {
            folder = argv[i];
        }
    }
    if (folder.empty()) {
        const std::string own = programFolder();
        folder = holdsPluginFolder(own) ? own : workingFolder();
    }
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
        folder.pop_back();
    }
    if (!isFolder(folder)) {
        return usage(("No such folder: " + folder).c_str());
    }
    std::string report;
    const int status = checkGameFolder(folder, checkerPlatform, report);
    std::fputs(report.c_str(), stdout);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    bool wait = true;
    const int status = run(argc, argv, wait);
    if (wait && consoleOfItsOwn()) {
        std::fputs("\nPress Enter to close this window.\n", stdout);
        std::fflush(stdout);
        char line[16];
        std::fgets(line, sizeof line, stdin);
    }
    return status;
}
