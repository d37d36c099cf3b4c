// The weather timecycles: pointed at the plugin's files around one game reload.
#pragma once

#include "game/gameinterface.h"

// The game's own paths and the plugin's, index i belonging to record i of the game's table.
extern const char* const gameTimecyclePaths[timecycleFileCount];
extern const char* const pluginTimecyclePaths[timecycleFileCount];

// Step 6 of the reload pass: writes the plugin path into the record of every timecycle whose file
// is present, reloads the timecycles once, writes the game's path back into exactly those records
// and posts one message. Does nothing when no timecycle file is present.
void reloadTimecycles();
