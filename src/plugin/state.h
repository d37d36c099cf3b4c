// Everything the script keeps for the life of the plugin, in one object on the heap: made by the
// script when it starts, reached through one pointer that detach reads, and freed by a detach
// while the game runs. Nothing on the script fiber's stack owns a resource, since a hook may
// delete the fiber without unwinding it.
#pragma once

#include <atomic>
#include <vector>

#include "game/resolve.h"
#include "plugin/compare.h"
#include "plugin/holds.h"
#include "plugin/panel.h"
#include "reload/copies.h"
#include "reload/filecheck.h"
#include "reload/folderwatch.h"
#include "reload/liveediting.h"
#include "reload/problems.h"
#include "reload/reloadlog.h"
#include "reload/steps.h"
#include "settings/settings.h"

struct PluginState {
    Settings settings;
    GameImageScan scan;
    PassContext pass;
    // Every pass's hooks, in the order they run: built once from the settings.
    std::vector<ReloadHooks> hooks;
    FileCheck fileCheck;
    Copies copies;
    LiveEditing live;
    FolderWatches watches;
    ReloadLog reloadLog;
    Problems problems;
    Panel panel;
    Holds holds;
    Compare compare;
    // A compare key release waits for a save still inside its quiet window, so that the save's
    // pass does not flip the game back right after; since when.
    bool compareWaiting = false;
    std::uint32_t compareAskedAt = 0;
    // Where the waiting release goes: to the game's files, or back to the plugin's, which the
    // save's own pass may already have done.
    bool compareToGameFiles = false;
    bool keyPassMade = false; // a pass of the reload key ran this session
    // The previous key's versions are shown, for these steps.
    bool previousShown = false;
    StepMask previousSteps = 0;
};

// Null until the script starts; the script writes it once, detach takes it.
extern std::atomic<PluginState*> pluginState;
