#include "reload/modfiles.h"

#include <windows.h>

#include <fstream>

std::string currentDirectory() {
    char directory[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, directory);
    // 0 is a failure and MAX_PATH or more the size needed for a directory that did not fit: in
    // both cases the buffer holds nothing that names the directory.
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    return directory;
}

bool modFileExists(const char* relativePath) {
    const std::string directory = currentDirectory();
    if (directory.empty()) {
        return false;
    }
    // An input stream opens the file shared for reading, so an editor holding it is not disturbed.
    std::ifstream file(directory + "\\" + relativePath);
    return file.is_open();
}
