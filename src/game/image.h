// The game's main module as a range of memory to search.
#pragma once

#include <windows.h>

#include <cstdint>

// The first match of `pattern` in the whole image of `module`, or null. The module's extent is
// asked of Windows on every call; an extent that cannot be read is an empty range.
const std::uint8_t* findPattern(const char* pattern, HMODULE module);

// The extent of `module`'s image; a zero size when Windows cannot describe it.
struct ModuleImage {
    const std::uint8_t* base;
    std::uint64_t size;
};
ModuleImage moduleImage(HMODULE module);
