// The checker program: judges a game folder and its Glowmender folder as the plugin would, before
// the game is started. Usage: GlowmenderCheck [--no-wait] [--settings] [GAME_FOLDER], or
// GlowmenderCheck --day [--out PATH] [GAME_FOLDER] for the day report.
#include <cstdio>
#include <string>
#include <vector>

#include "check/checker.h"
#include "check/dayreport.h"
#include "check/platform.h"
#include "text/names.h"

namespace {

constexpr int badUsage = 2;

constexpr const char* usageText =
    "Usage: GlowmenderCheck [--no-wait] [--settings] [GAME_FOLDER]\n"
    "       GlowmenderCheck --day [--out PATH] [GAME_FOLDER]\n"
    "Checks GAME_FOLDER (by default the folder this program lies in when it holds a\n"
    "Glowmender folder, else the current folder) as the plugin would find it: the game,\n"
    "the script hook, the ASI loader and the plugin there, and the Glowmender folder's\n"
    "files and settings.\n"
    "Exit status: 0 nothing is wrong, 1 something is, 2 bad usage or no such folder.\n"
    "--no-wait closes at once, also in a window of its own.\n"
    "--settings prints only the settings the plugin would use, for scripts: one\n"
    "name=value line each (keys as codes, switches as 0 or 1), then a note=TEXT line\n"
    "for each that cannot be used as written; exit status 0, or 2 as above.\n"
    "--day writes the day report, a page for a browser: each timecycle in\n"
    "Glowmender\\timecycle\\ drawn over the day against the game's own copy in\n"
    "Glowmender\\originals\\timecycle\\, by default to Glowmender-day.html in\n"
    "GAME_FOLDER, or to PATH with --out; exit status 0, 1 when the page cannot be\n"
    "written, or 2 as above.\n"
    "--version prints the version; --help, -h or /? prints this.\n";

int usage(const std::string& problem) {
    writeText(problem + "\n" + usageText, true);
    return badUsage;
}

bool holdsPluginFolder(const std::string& folder) {
    std::vector<FolderEntry> entries;
    if (folder.empty() || !checkerPlatform().folder.listFolder(folder.c_str(), entries)) {
        return false;
    }
    for (const FolderEntry& entry : entries) {
        if (entry.directory && sameName(entry.name, "Glowmender")) {
            return true;
        }
    }
    return false;
}

// Writes the day report of `folder` to `out`, or beside the game when it is empty.
int writeDayReport(const std::string& folder, std::string out) {
    if (out.empty()) {
        out = folder + checkerPlatform().separator + dayReportName;
    }
    const DayReport report = dayReport(folder, checkerPlatform());
    std::string why;
    if (!writeWholeFile(out, report.page, why)) {
        writeText("Cannot write the day report to " + out + ": " + why + "\n", true);
        return 1;
    }
    writeText("Wrote the day report to " + out + ": " + std::to_string(report.files) +
              (report.files == 1 ? " timecycle file, " : " timecycle files, ") +
              std::to_string(report.charts) + (report.charts == 1 ? " chart" : " charts") + ".\n");
    return 0;
}

int run(const std::vector<std::string>& arguments, bool& wait) {
    std::string folder;
    bool settingsOnly = false;
    bool day = false;
    bool outGiven = false;
    std::string out;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--day") {
            // Started from a shortcut, its window still says where the page went.
            day = true;
        } else if (argument == "--out") {
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
                return usage("--out needs the path of the page to write.");
            }
            out = arguments[++i];
            outGiven = true;
        } else if (argument == "--no-wait") {
            wait = false;
        } else if (argument == "--settings") {
            // Read by a script: no one is there to press Enter.
            settingsOnly = true;
            wait = false;
        } else if (argument == "--help" || argument == "-h" || argument == "/?") {
            // Asked for: to standard output, with success.
            wait = false;
            writeText(std::string("GlowmenderCheck: checks a game folder before the game is "
                                  "started.\n") +
                      usageText);
            return 0;
        } else if (argument == "--version") {
            wait = false;
            writeText("GlowmenderCheck " GLOWMENDER_VERSION "\n");
            return 0;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return usage("Unknown option: " + argument);
        } else if (!folder.empty()) {
            return usage("Name one game folder at most.");
        } else {
            folder = argument;
        }
    }
    if (outGiven && !day) {
        return usage("--out names where --day writes its page; give --day too.");
    }
    if (day && settingsOnly) {
        return usage("Give --day or --settings, not both.");
    }
    if (folder.empty()) {
        const std::string own = programFolder();
        folder = holdsPluginFolder(own) ? own : workingFolder();
    }
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
        folder.pop_back();
    }
    if (!isFolder(folder)) {
        return usage("No such folder: " + folder);
    }
    if (settingsOnly) {
        writeText(settingsInEffect(folder, checkerPlatform()));
        return 0;
    }
    if (day) {
        return writeDayReport(folder, out);
    }
    std::string report;
    const int status = checkGameFolder(folder, checkerPlatform(), report);
    writeText(report);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    bool wait = true;
    const int status = run(programArguments(argc, argv), wait);
    if (wait && consoleOfItsOwn()) {
        writeText("\nPress Enter to close this window.\n");
        char line[16];
        std::fgets(line, sizeof line, stdin);
    }
    return status;
}
