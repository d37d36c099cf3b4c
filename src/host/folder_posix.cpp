// Files by POSIX calls, for the checker program off Windows. Names are the bytes the system
// stores; nothing is hidden, as a leading dot is the only way to hide a file here and the plugin's
// own names are fixed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/blocks.h"
#include "host/host.h"

namespace {

// A file that is not there, or a folder, or a link that leads nowhere, is absent, as Windows
// finds such a name; anything else that will not open is unreadable.
FileState whyNotOpened(const char* path) {
    struct stat status;
    if (stat(path, &status) != 0 || S_ISDIR(status.st_mode)) {
        return FileState::absent;
    }
    return FileState::unreadable;
}

int openForReading(const char* path) {
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return -1;
    }
    struct stat status;
    if (fstat(file, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(file);
        errno = EISDIR;
        return -1;
    }
    return file;
}

FileState testFile(void*, const char* path) {
    const int file = openForReading(path);
    if (file < 0) {
        return whyNotOpened(path);
    }
    close(file);
    return FileState::readable;
}

FileState readFile(void*, const char* path, std::string& bytes, std::size_t limit) {
    bytes.clear();
    const int file = openForReading(path);
    if (file < 0) {
        return whyNotOpened(path);
    }
    const bool read = readInBlocks(bytes, limit, [file](char* to, std::size_t want) -> long long {
        for (;;) {
            const ssize_t got = ::read(file, to, want);
            if (got >= 0 || errno != EINTR) {
                return got;
            }
        }
    });
    close(file);
    return read ? FileState::readable : FileState::unreadable;
}

FileFacts factsOf(void*, const char* path) {
    FileFacts facts;
    struct stat status;
    if (stat(path, &status) != 0 || S_ISDIR(status.st_mode)) {
        return facts;
    }
    facts.present = true;
    facts.size = static_cast<std::uint64_t>(status.st_size);
    facts.lastWrite = static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
                      static_cast<std::uint64_t>(status.st_mtim.tv_nsec);
    facts.changeTime = static_cast<std::uint64_t>(status.st_ctim.tv_sec) * 1000000000u +
                       static_cast<std::uint64_t>(status.st_ctim.tv_nsec);
    facts.fileIndex = static_cast<std::uint64_t>(status.st_ino);
    return facts;
}

bool listFolder(void*, const char* folder, std::vector<FolderEntry>& entries) {
    DIR* directory = opendir(folder);
    if (directory == nullptr) {
        return false;
    }
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = std::string(folder) + "/" + name;
        struct stat status;
        const bool found = stat(path.c_str(), &status) == 0;
        // A symbolic link that leads nowhere is absent, as the plugin and the Windows checker
        // find it: no entry at all, rather than a file that cannot be read.
        struct stat link;
        if (!found && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            continue;
        }
        entries.push_back({name, found && S_ISDIR(status.st_mode)});
    }
    closedir(directory);
    return true;
}

// Makes the folders a path lies in that are not there yet; answers those it made, the outermost
// first.
std::vector<std::string> makeFolders(const std::string& path) {
    std::vector<std::string> made;
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0755) == 0) {
            made.push_back(path.substr(0, slash));
        }
    }
    return made;
}

bool writeAll(int file, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t wrote = write(file, bytes.data() + written, bytes.size() - written);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool writeOwnFile(void*, const char* path, const std::string& bytes) {
    int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0 && errno == ENOENT) {
        makeFolders(path);
        file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    if (file < 0) {
        return false;
    }
    const bool wrote = writeAll(file, bytes);
    return close(file) == 0 && wrote;
}

bool removeFile(void*, const char* path) {
    return unlink(path) == 0;
}

bool replaceFile(void*, const char* from, const char* to) {
    return rename(from, to) == 0;
}

void letGo(void* handle) {
    int* file = static_cast<int*>(handle);
    close(*file);
    delete file;
}

// Held by an exclusive lock, as no sharing mode exists here: another holder's lock fails.
HeldFile holdFile(void*, const char* path, const std::string* madeWith) {
    int file = open(path, O_RDWR | O_CLOEXEC);
    if (file < 0 && errno == ENOENT && madeWith != nullptr) {
        const std::vector<std::string> folders = makeFolders(path);
        file = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (file >= 0 && (flock(file, LOCK_EX | LOCK_NB) != 0 || !writeAll(file, *madeWith))) {
            close(file);
            unlink(path);
            file = -1;
        }
        if (file < 0) {
            for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
                rmdir(folder->c_str());
            }
            return {};
        }
    } else if (file >= 0 && flock(file, LOCK_EX | LOCK_NB) != 0) {
        close(file);
        file = -1;
    }
    if (file < 0) {
        return {};
    }
    return HeldFile(new int(file), letGo);
}

} // namespace

FolderAccess systemFolderAccess() {
    FolderAccess access;
    access.test = testFile;
    access.read = readFile;
    access.facts = factsOf;
    access.list = listFolder;
    access.writeOwn = writeOwnFile;
    access.remove = removeFile;
    access.replace = replaceFile;
    access.hold = holdFile;
    return access;
}
