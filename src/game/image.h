// The game's main module as a range of memory to search.
#pragma once

#include <windows.h>

#include <cstdint>

// The extent of `module`'s image; a zero size when Windows cannot describe it.
struct ModuleImage {
    const std::uint8_t* base;
    std::uint64_t size;
};
ModuleImage moduleImage(HMODULE module);
