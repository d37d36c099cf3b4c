// Reading and writing the game's memory in place: relative operands, data-file list entries and
// path texts. Free of Windows, so that it is tested natively on planted bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The address an x86-64 relative operand names: base + endOffset + the signed 32-bit
// little-endian displacement stored at base + displacementOffset. endOffset is where the
// instruction holding the displacement ends.
inline std::uint8_t* relativeTarget(const std::uint8_t* base, std::ptrdiff_t displacementOffset,
                                    std::ptrdiff_t endOffset) {
    std::int32_t displacement;
    std::memcpy(&displacement, base + displacementOffset, sizeof displacement);
    // Integer arithmetic: the target lies outside any object the compiler knows of.
    const std::intptr_t offset = endOffset + displacement;
    return reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(base) +
                                           static_cast<std::uintptr_t>(offset));
}

// The entry of a data-file list whose path equals `name` ignoring the case of A to Z, or null.
// `list` is the game's list record (entries address at offset 0); `count` is taken as given, and
// a count of 0 or less means no entry is read.
char* findNamedDataFileEntry(const std::uint8_t* list, std::int16_t count, const char* name);

// Writes `text` and one zero byte at `buffer`; bytes after the zero keep what they held.
void writePathText(char* buffer, const char* text);

// Writes `path` into a 64-character path field followed by its terminator (bytes 0 to 64): the
// path's first 64 characters, then zero bytes up to and including byte 64.
void writeTimecyclePath(std::uint8_t* record, const char* path);
