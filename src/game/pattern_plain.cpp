#include "game/pattern.h"

const std::uint8_t* scanForPatternPlain(const std::uint8_t* base, std::uint64_t size,
                                        const char* pattern) {
    std::vector<PatternByte> elements;
    if (!parsePattern(pattern, elements) || size == 0) {
        return nullptr;
    }
    const std::uint64_t n = elements.size();
    for (std::uint64_t offset = 0; offset + n <= size; ++offset) {
        std::uint64_t j = 0;
        while (j < n && (elements[j].wildcard || base[offset + j] == elements[j].value)) {
            ++j;
        }
        if (j == n) {
            return base + offset;
        }
    }
    return nullptr;
}

const std::uint8_t* scanRegionsForPatternPlain(const MemoryRegion* regions, std::size_t regionCount,
                                               const char* pattern) {
    for (std::size_t r = 0; r < regionCount; ++r) {
        if (const std::uint8_t* at =
                scanForPatternPlain(regions[r].base, regions[r].size, pattern)) {
            return at;
        }
    }
    return nullptr;
}
