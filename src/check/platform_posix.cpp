#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>

#include "check/platform.h"
#include "reload/streamread.h"

namespace {

bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return false;
    }
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            struct stat status;
            const bool isDirectory =
                stat((folder + "/" + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
            entries.push_back({name, isDirectory});
        }
    }
    closedir(directory);
    return true;
}

FileState readFile(const std::string& path, std::string& bytes, std::size_t limit) {
    bytes.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        return FileState::unreadable;
    }
    return readStream(file, bytes, limit) ? FileState::readable : FileState::unreadable;
}

Settings settingsAt(const std::string& iniPath) {
    // The Windows INI functions' rules, applied to the file's text.
    std::string bytes;
    readFile(iniPath, bytes, SIZE_MAX);
    return settingsFromIniText(bytes);
}

} // namespace

const CheckerPlatform checkerPlatform{listFolder, readFile, settingsAt, '/'};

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
