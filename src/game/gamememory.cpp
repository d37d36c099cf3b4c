#include "game/gamememory.h"

#include <algorithm>

#include "game/gameinterface.h"

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringAsciiCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (lowerAscii(*a) != lowerAscii(*b)) {
            return false;
        }
    }
    return *a == *b;
}

} // namespace

char* findNamedDataFileEntry(const std::uint8_t* list, std::int16_t count, const char* name) {
    if (count <= 0) {
        return nullptr;
    }
    // The entries are reached through the list on every lookup, so a moved array is followed.
    std::uint8_t* entries;
    std::memcpy(&entries, list, sizeof entries);
    for (std::int16_t i = 0; i < count; ++i) {
        char* path =
            reinterpret_cast<char*>(entries + static_cast<std::size_t>(i) * dataFileEntrySize);
        if (equalIgnoringAsciiCase(path, name)) {
            return path;
        }
    }
    return nullptr;
}

void writePathText(char* buffer, const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

void writeTimecyclePath(std::uint8_t* record, const char* path) {
    const std::size_t length = std::min(std::strlen(path), timecyclePathField);
    std::memcpy(record, path, length);
    std::memset(record + length, 0, timecyclePathField - length);
    record[timecyclePathField] = 0;
}
