#include <windows.h>

#include <algorithm>
#include <fstream>

#include "check/platform.h"

namespace {

bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        const std::string name = entry.cFileName;
        if (name != "." && name != "..") {
            entries.push_back({name, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
        }
    } while (FindNextFileA(search, &entry) != 0);
    FindClose(search);
    return true;
}

FileState readFile(const std::string& path, std::string& bytes, std::size_t limit) {
    bytes.clear();
    // Shared for reading, as the plugin opens its files.
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        return FileState::unreadable;
    }
    char block[64 * 1024];
    while (bytes.size() < limit) {
        file.read(block,
                  static_cast<std::streamsize>(std::min(sizeof block, limit - bytes.size())));
        if (file.gcount() <= 0) {
            break;
        }
        bytes.append(block, static_cast<std::size_t>(file.gcount()));
    }
    return file.bad() ? FileState::unreadable : FileState::readable;
}

Settings settingsAt(const std::string& iniPath) {
    // The plugin's own reading, through the Windows INI functions.
    return readSettings(iniPath.c_str());
}

} // namespace

const CheckerPlatform checkerPlatform{listFolder, readFile, settingsAt, '\\'};

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string programFolder() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    std::string folder(path, length);
    const std::size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

std::string workingFolder() {
    char path[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, path);
    return length == 0 || length >= MAX_PATH ? std::string(".") : std::string(path, length);
}

bool consoleOfItsOwn() {
    DWORD processes[2];
    DWORD mode;
    return GetConsoleProcessList(processes, 2) == 1 &&
           GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}
