// The weather timecycles: pointed at the plugin's files around one game reload.
#pragma once

#include "game/gameinterface.h"

// The game's own paths and the plugin's, index i belonging to record i of the game's table.
extern const char* const gameTimecyclePaths[timecycleFileCount];
extern const char* const pluginTimecyclePaths[timecycleFileCount];

// Writes the plugin path into record i for every i with `redirect[i]` set, has the game reload
// its timecycles once, then writes the game's path back into exactly those records, so a file
// deleted or created during the reload can neither leave a stale plugin path nor touch another
// record. With nothing to redirect, the game reloads the paths its table holds.
void reloadTimecycleRecords(const bool redirect[timecycleFileCount]);
