// The byte signatures of the game's code that bind the plugin to it, searched in this order in
// the game's main module. A missing one is reported by its number: its index plus one.
#pragma once

#include <cstddef>

inline constexpr const char* gameSignatures[] = {
    "40 53 48 83 EC 20 8B D9 48 8D 0D ? ? ? ? E8 ? ? ? ? 83 FB 01 75 2A",
    "41 BE 04 00 00 00 41 3B CE 75 29 E8 ? ? ? ? 33 C9",
    "83 FA 01 75 43 48 8B 0D ? ? ? ? 48 83 64 24 20 00",
    "48 83 EC 48 48 8B 05 ? ? ? ? 4C 8B 0D ? ? ? ? 4D 85 C0 49 0F 45 C0",
    "48 8D 0D ? ? ? ? 45 33 C0 E8 ? ? ? ? EB 11 83 F9 04",
    "48 8B CE 48 89 46 28",
    "48 8D 0D ? ? ? ? 8B D3 E8 ? ? ? ? 48 8D 0D ? ? ? ? E8 ? ? ? ? E8",
};
inline constexpr std::size_t gameSignatureCount = sizeof gameSignatures / sizeof gameSignatures[0];

// Leads to the game's variable that holds the address of its data-file list.
inline constexpr char dataFileListSignature[] =
    "48 8B C8 E8 ?? ?? ?? ?? 48 83 3D ?? ?? ?? ?? 00 75 2B B9 08 01 00 00";
