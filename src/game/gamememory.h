// Reading and writing the game's memory in place: relative operands, the extent of the game's
// image, data-file list entries and path texts. Free of Windows, so that it is tested natively on
// planted bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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

// Addresses [begin, end) of the process.
struct MemoryRange {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// The game's main module as the binding may trust it: where its image lies, which parts of it
// hold code, and which parts can be read.
struct ImageLayout {
    MemoryRange image;
    std::vector<MemoryRange> code;     // the executable sections
    std::vector<MemoryRange> readable; // committed pages that may be read, neither guard nor
                                       // no-access; adjacent ranges may follow one another
};

// Whether all `size` bytes from `address` on lie in readable ranges of the image.
bool readableInImage(const ImageLayout& layout, const void* address, std::size_t size);

// relativeTarget, trusted only inside the image: null when the displacement's four bytes are not
// readable (nothing is read then), or when the target is not where it must be. A code target must
// lie in an executable section; a data target of `size` bytes must lie inside the image whole.
const std::uint8_t* checkedCodeTarget(const ImageLayout& layout, const std::uint8_t* base,
                                      std::ptrdiff_t displacementOffset, std::ptrdiff_t endOffset);
const std::uint8_t* checkedDataTarget(const ImageLayout& layout, const std::uint8_t* base,
                                      std::ptrdiff_t displacementOffset, std::ptrdiff_t endOffset,
                                      std::size_t size);

// The entry of a data-file list whose path equals `name` ignoring the case of A to Z, or null.
// `list` is the game's list record (entries address at offset 0); `count` is taken as given, and
// a count of 0 or less means no entry is read.
char* findNamedDataFileEntry(const std::uint8_t* list, std::int16_t count, const char* name);

// Writes `text` and one zero byte at `buffer`; bytes after the zero keep what they held.
void writePathText(char* buffer, const char* text);

// Writes `path` into a 64-character path field followed by its terminator (bytes 0 to 64): the
// path's first 64 characters, then zero bytes up to and including byte 64.
void writeTimecyclePath(std::uint8_t* record, const char* path);
