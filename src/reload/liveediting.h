// Live editing's bookkeeping: which plugin files changed since the game was last handed them,
// file by file, each read only once it has itself been quiet for the window. The folder watch that
// tells of changes is the platform's (host/folderwatch.h); this part is free of it and tested
// natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/folderwatch.h"
#include "reload/changes.h"
#include "reload/steps.h"

struct LiveEditing {
    bool started = false;
    ChangeTracker tracker;
    // Names no pass reloads changed since the folder names were last looked at, and when.
    bool otherNamesNoticed = false;
    std::uint32_t lastOtherNotice = 0;
};

// The hooks every pass needs to keep the baselines: the bytes read, each file's fate.
ReloadHooks liveEditingHooks(LiveEditing& live);

// Takes every reloadable file's bytes as its baseline. Script context, once, before the loop.
void startLiveEditing(LiveEditing& live, const Host& host, std::uint32_t now);

// Takes what the watch told: a change of a file the pass reloads starts its quiet window, and its
// entry is looked at; another name is left to the name notes, which wait for the same window.
void takeNotices(LiveEditing& live, const FolderAccess& folder, const FolderNotices& notices,
                 std::uint32_t now);

// Whether any file or name waits for its quiet window or a retry: the watch's notices are to be
// collected at once, before anything is read.
bool anythingPending(const LiveEditing& live);

// Whether a save waits for its file's quiet window: a pass the player asks for now would be
// followed by that save's.
bool saveWaiting(const LiveEditing& live);

struct LivePoll {
    FileMask changed = 0;  // the files whose bytes changed: a save pass to run now
    StepMask steps = 0;    // their steps
    FileMask vanished = 0; // files deleted since the game was handed them
    FileMask writing = 0;  // files told of and not quiet yet: the save pass must not read them
    // Names no pass reloads changed and have been quiet for the window since: a new one is
    // to be noted.
    bool otherNames = false;
};

// Called on every tick after the watch's notices were taken: reads the files that are due (each
// quiet for the window, or waiting to become readable) and, once a second, looks at every file's
// entry, so that a change no notice told of (a link's target edited elsewhere) counts as a
// notice. Reads nothing on most ticks.
LivePoll pollLiveEditing(LiveEditing& live, const Host& host, std::uint32_t now);
