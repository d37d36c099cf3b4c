// The folders the last-good copies live in, beside the plugin folder: four pairs of names, each as
// long as "Glowmender" so that a copy's path fits every room a plugin path fits. A folder is the
// plugin's only when it made it, which it marks by a file it writes there before anything else;
// a folder of such a name without that file is the player's or another program's and is never
// touched. The plugin holds its pair's markers open for as long as the game runs, so that a
// second game started from the same folder finds the pair taken and uses another.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/host.h"

inline constexpr std::size_t copyFolderCount = 8;
// In pairs, the first pair first.
inline constexpr const char* copyFolderNames[copyFolderCount] = {
    "Glowmend.1", "Glowmend.2", "Glowmend.3", "Glowmend.4",
    "Glowmend.5", "Glowmend.6", "Glowmend.7", "Glowmend.8",
};

// The file that marks a copy folder as the plugin's: never one of the names a pass reloads.
inline constexpr char copiesMarkerName[] = "glowmender-copies.txt";
// Its one line.
inline constexpr char copiesMarkerText[] =
    "Glowmender's hidden copies of the files in the Glowmender folder, which the game reads; "
    "you may delete this folder while the game is closed.\r\n";

// Whether `name` is one of copyFolderNames, in any case, as Windows compares names.
bool isCopyFolderName(std::string_view name);

// The path of the marker in the copy folder `folder`.
std::string copiesMarkerPath(const char* folder);

// The pair of copy folders this game took.
struct CopyFolderPair {
    // copyFolderNames[first] and [first + 1]; copyFolderCount when no pair could be taken.
    std::size_t first = copyFolderCount;
    HeldFile markers[2];
    // Why none was taken: a pair was free, but its folders or markers could not be made (a
    // folder the game may not write in). Otherwise every pair is someone else's or in use.
    bool freeButUnwritable = false;
};

// Takes the first pair of which each folder is either absent (then made, hidden, with its marker)
// or carries the marker and can be held, holding both markers. A marker that cannot be held is
// another running game's, whose pair is then not free. Script context, once, at start.
CopyFolderPair takeCopyFolders(const FolderAccess& folder);
