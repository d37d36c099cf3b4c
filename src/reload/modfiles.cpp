#include "reload/modfiles.h"

#include <windows.h>

#include <fstream>

#include "reload/streamread.h"

namespace {

// Why an open failed: the stream cannot say, so look at the name without opening it.
FileState whyNotOpened(const char* relativePath) {
    const DWORD attributes = GetFileAttributesA(relativePath);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileState::absent;
    }
    return FileState::unreadable;
}

} // namespace

FileState openModFile(const char* relativePath, std::ifstream& file) {
    // The relative text itself, which is what the game's loaders open: joined to the 8-bit
    // current directory it would lose every character the code page cannot spell. An input
    // stream opens it shared, so an editor holding the file is not disturbed.
    file.open(relativePath, std::ios::binary);
    if (!file.is_open()) {
        return whyNotOpened(relativePath);
    }
    return FileState::readable;
}

FileState testModFile(const char* relativePath) {
    std::ifstream file;
    return openModFile(relativePath, file);
}

bool modFileExists(const char* relativePath) {
    return testModFile(relativePath) == FileState::readable;
}

FileState readModFile(const char* relativePath, std::string& bytes, std::size_t limit) {
    bytes.clear();
    std::ifstream file;
    const FileState state = openModFile(relativePath, file);
    if (state != FileState::readable) {
        return state;
    }
    if (!readStream(file, bytes, limit)) {
        return FileState::unreadable;
    }
    return FileState::readable;
}
