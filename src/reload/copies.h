// Last-good copies: the game reads a copy of exactly the bytes that were checked, kept by the
// plugin in a hidden folder beside the plugin folder, never the modder's file itself, so no write
// after the check reaches the game unchecked. Each file has two copies, the last good one and the
// one before, in two folders whose names are as long as "Glowmender", so a copy's path fits the
// room of the game buffer or record that names the file. A file refused, unreadable or unchanged
// later keeps its last good copy in the game; a file deleted loses both.
#pragma once

#include <cstdint>
#include <string>

#include "reload/steps.h"

// Both as long as "Glowmender"; the slots a file's two copies alternate between.
inline constexpr const char* copyFolders[2] = {"Glowmend.1", "Glowmend.2"};

struct FileCopies {
    bool held[2] = {};       // slot s holds a copy
    HandedBytes bytes[2];    // of these bytes
    std::uint8_t latest = 0; // the slot of the last good copy
};

struct Copies {
    // The path of file i's copy in slot s: its plugin path with the folder's name in place of
    // "Glowmender".
    std::string paths[passFileCount][2];
    FileCopies files[passFileCount];
    bool writeFailureTold = false;
};

// Names the copies' paths and removes what an earlier session left in the two folders: a file
// never handed over this session keeps the game's own. Script context, once.
void startCopies(Copies& copies, const FolderAccess& folder);

// The steps with a file that has a copy (with `previousOnly`, a copy of the version before the
// last too): what a pass of the previous key, or back from it, runs.
StepMask stepsWithCopies(const Copies& copies, bool previousOnly);

// Removes the copies of the files in `files`, which were deleted: the game is never pointed at
// them again.
void dropCopies(Copies& copies, const FolderAccess& folder, FileMask files);

// The copies' hooks: each file handed over is first written to its copy and the game pointed at
// that; in a timecycle call, which reloads every record, a file refused, unreadable or left
// unread keeps its last good copy; a file found deleted loses its copies. A pass of the previous
// key points every file that has one at the version before the last, the others at the last.
ReloadHooks copiesHooks(Copies& copies);
