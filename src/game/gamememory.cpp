#include "game/gamememory.h"

#include <algorithm>

#include "game/gameinterface.h"
#include "text/names.h"

namespace {

// As sameName, over the game's zero-terminated texts: stops at the first difference, so no byte
// of the game's past it is read.
bool equalIgnoringAsciiCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (lowerAscii(*a) != lowerAscii(*b)) {
            return false;
        }
    }
    return *a == *b;
}

std::uintptr_t addressOf(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address);
}

bool within(const MemoryRange& range, std::uintptr_t begin, std::size_t size) {
    return begin >= range.begin && begin <= range.end && size <= range.end - begin;
}

// Whether all `size` bytes from `address` on lie inside the image.
bool insideImage(const ImageLayout& layout, const void* address, std::size_t size) {
    return within(layout.image, addressOf(address), size);
}

// Whether `address` lies inside one of the image's executable sections.
bool insideCode(const ImageLayout& layout, const void* address) {
    for (const MemoryRange& section : layout.code) {
        if (within(section, addressOf(address), 1) && within(layout.image, addressOf(address), 1)) {
            return true;
        }
    }
    return false;
}

// The displacement's four bytes, read only once they are known to be readable.
const std::uint8_t* checkedTarget(const ImageLayout& layout, const std::uint8_t* base,
                                  std::ptrdiff_t displacementOffset, std::ptrdiff_t endOffset) {
    const std::uintptr_t displacement =
        addressOf(base) + static_cast<std::uintptr_t>(displacementOffset);
    if (!readableInImage(layout, reinterpret_cast<const void*>(displacement),
                         sizeof(std::int32_t))) {
        return nullptr;
    }
    return relativeTarget(base, displacementOffset, endOffset);
}

} // namespace

bool readableInImage(const ImageLayout& layout, const void* address, std::size_t size) {
    const std::uintptr_t begin = addressOf(address);
    if (!within(layout.image, begin, size)) {
        return false;
    }
    const std::uintptr_t end = begin + size;
    // Ranges need not be sorted: each step moves on to the range holding the next unread byte.
    for (std::uintptr_t next = begin; next < end;) {
        const MemoryRange* holding = nullptr;
        for (const MemoryRange& range : layout.readable) {
            if (next >= range.begin && next < range.end) {
                holding = &range;
                break;
            }
        }
        if (holding == nullptr) {
            return false;
        }
        next = holding->end;
    }
    return true;
}

const std::uint8_t* checkedCodeTarget(const ImageLayout& layout, const std::uint8_t* base,
                                      std::ptrdiff_t displacementOffset, std::ptrdiff_t endOffset) {
    const std::uint8_t* target = checkedTarget(layout, base, displacementOffset, endOffset);
    return target != nullptr && insideCode(layout, target) ? target : nullptr;
}

const std::uint8_t* checkedDataTarget(const ImageLayout& layout, const std::uint8_t* base,
                                      std::ptrdiff_t displacementOffset, std::ptrdiff_t endOffset,
                                      std::size_t size) {
    const std::uint8_t* target = checkedTarget(layout, base, displacementOffset, endOffset);
    return target != nullptr && insideImage(layout, target, size) ? target : nullptr;
}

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
