// Last-good copies: the game reads a copy of exactly the bytes that were checked, kept by the
// plugin in a hidden folder beside the plugin folder, never the modder's file itself, so no write
// after the check reaches the game unchecked. Each file has two copies, the last good one and the
// one before, in the two folders of a pair the plugin took at start (reload/copyfolders.h). A
// copy is whole or not there: written to a temporary file and renamed over its slot. It is looked
// at again before every hand-over, and one that is gone or changed is never handed over: written
// again from the modder's file while that still holds its bytes, else dropped. A file refused,
// unreadable or unchanged later keeps its last good copy in the game; a file deleted loses both.
#pragma once

#include <cstdint>
#include <string>

#include "reload/copyfolders.h"
#include "reload/steps.h"

struct CopySlot {
    bool held = false; // the slot holds a copy
    HandedBytes bytes; // of these bytes
    FileFacts entry;   // its entry when it was last found whole
};

struct FileCopies {
    CopySlot slots[2];
    std::uint8_t latest = 0; // the slot of the last good copy
    // The game was last handed the modder's file itself, as its copy could not be written: the
    // version it holds is in no slot (the last good copy is the version before it).
    bool inPlace = false;
};

struct Copies {
    // A pair of folders is the plugin's for this session: without one, the game reads every file
    // in place.
    bool available = false;
    CopyFolderPair pair;
    // The path of file i's copy in slot s: its plugin path with the folder's name in place of
    // "Glowmender".
    std::string paths[passFileCount][2];
    FileCopies files[passFileCount];
    // The folder startCopies was given, for stepsWithCopies.
    const FolderAccess* folder = nullptr;
    // The note that the game reads the files in place was posted.
    bool inPlaceTold = false;
};

// Takes a pair of copy folders (reload/copyfolders.h) and clears, in those two folders only, what
// an earlier session left under the plugin's own names and temporary names: a file never handed
// over this session keeps the game's own. `folder` must outlive the copies. Script context, once.
void startCopies(Copies& copies, const FolderAccess& folder);

// The steps with a file that has a copy (with `previousOnly`, a copy of the version before the
// last too, or a last good copy where the game was handed the file in place): what a pass of the
// previous key, or back from it, runs. With `previousOnly` each of those copies is looked at
// first, and one that is gone or changed is written again or dropped, so a file is counted only
// while its previous version can be shown.
StepMask stepsWithCopies(Copies& copies, bool previousOnly);

// Removes the copies of the files in `files`, which were deleted: the game is never pointed at
// them again.
void dropCopies(Copies& copies, const FolderAccess& folder, FileMask files);

// The copies' hooks: each file handed over is first written to its copy and the game pointed at
// that; in a timecycle call, which reloads every record, a file refused, unreadable or left
// unread keeps its last good copy (or, that copy lost, the game's own, told on the file's
// FileHandOver); a file found deleted loses its copies. A pass of the previous key points every
// file that has one at the version before the last, the others at the last.
ReloadHooks copiesHooks(Copies& copies);
