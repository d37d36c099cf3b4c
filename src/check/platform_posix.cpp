#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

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

bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& why) {
    const std::string part = path + ".part";
    const int file = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
        why = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(file, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            why = std::strerror(wrote < 0 ? errno : ENOSPC);
            close(file);
            unlink(part.c_str());
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (close(file) != 0 || rename(part.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
        unlink(part.c_str());
        return false;
    }
    return true;
}

void writeText(const std::string& text, bool error) {
    std::fputs(text.c_str(), error ? stderr : stdout);
}

bool consoleOfItsOwn() {
    return false; // a terminal outlives the program
}
