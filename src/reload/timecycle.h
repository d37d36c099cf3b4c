// The weather timecycles: pointed at the files the game is to read around one game reload.
#pragma once

#include "game/gameinterface.h"

// Writes `readPaths[i]` into record i for every i where it is not null, has the game reload its
// timecycles once, then writes the game's own path back into exactly those records, so a file
// deleted or created during the reload can neither leave a stale path nor touch another record.
// With nothing to point, the game reloads the paths its table holds.
void reloadTimecycleRecords(const char* const readPaths[timecycleFileCount]);
