#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "check/platform.h"
#include "settings/inifile.h"

namespace {

Settings settingsAt(const std::string& iniPath) {
    // The Windows INI functions' rules, applied to the file's text.
    return settingsOfFile(systemFolderAccess(), iniPath.c_str());
}

} // namespace

const CheckerPlatform& checkerPlatform() {
    static const CheckerPlatform platform{systemFolderAccess(), settingsAt, '/'};
    return platform;
}

bool isFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0) {
        return {};
    }
    const std::string file(path, static_cast<std::size_t>(length));
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

std::string workingFolder() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string(".");
}

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void writeText(const std::string& text, bool error) {
    std::fputs(text.c_str(), error ? stderr : stdout);
}

bool consoleOfItsOwn() {
    return false; // a terminal outlives the program
}
