// Live editing: the plugin folder watched from the script loop, and a save pass for the files
// whose bytes changed. No thread of its own: the script polls the folder's change notifications,
// at most once every watchPollMs by the tick count, and a tick between polls makes no system call.
#pragma once

#include <cstdint>

#include "reload/steps.h"

inline constexpr std::uint32_t watchPollMs = 50;
// How often a folder that is missing or cannot be watched is tried again, and how often a
// watched folder is checked for having been deleted and made again.
inline constexpr std::uint32_t watchRetryMs = 1000;

// Starts watching "Glowmender" and "Glowmender\timecycle" under the current directory (the folder
// named now stays the one watched) and takes every reloadable file's bytes as its baseline. A
// folder that does not exist yet is watched as soon as it appears; the files it then holds count
// as created. Sets the hooks every pass needs to keep the baselines (bytes read, files tested);
// `hooks` must outlive live editing. Script context, once, before the script loop.
void startLiveEditing(ReloadHooks& hooks, std::uint32_t now);

// Called on every tick with the tick count: polls the watches when their time has come and,
// once the folder has been quiet for the window (or an unreadable file is due to be tried
// again), reads and compares the files. Answers the steps whose files changed, for a save pass
// to run now; 0 on most ticks.
StepMask pollLiveEditing(std::uint32_t now);
