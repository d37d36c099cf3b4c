// Live editing's bookkeeping: which plugin files changed since the game was last handed them,
// read through the host once the folder has been quiet. The folder watch that tells of changes is
// the platform's (reload/folderwatch.h); this part is free of it and tested natively.
#pragma once

#include <cstdint>

#include "reload/changes.h"
#include "reload/steps.h"

struct LiveEditing {
    bool started = false;
    ChangeTracker tracker;
};

// The hooks every pass needs to keep the baselines: the bytes read, each file's fate.
ReloadHooks liveEditingHooks(LiveEditing& live);

// Takes every reloadable file's bytes as its baseline. Script context, once, before the loop.
void startLiveEditing(LiveEditing& live, const Host& host, std::uint32_t now);

struct LivePoll {
    StepMask changed = 0; // the steps whose files changed: a save pass to run now
    // The folder was quiet after a notice and no reloadable file changed: only other names may
    // have, which the file check still notes.
    bool otherNamesOnly = false;
};

// Called on every tick with the tick count and whether the folder watch told of a change since
// the last call. Once the folder has been quiet for the window (or an unreadable file is due to be
// tried again) it reads and compares the files; on most ticks it reads nothing.
LivePoll pollLiveEditing(LiveEditing& live, const Host& host, std::uint32_t now, bool noticed);
