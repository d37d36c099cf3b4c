// Everything the script keeps for the life of the plugin, in one object on the heap: made by the
// script's first entry, found again by any later one (the hook may start the script anew),
// reached through one pointer that detach reads, and freed by a detach while the game runs.
// Nothing on the script fiber's stack owns a resource, since a hook may delete the fiber without
// unwinding it. Free of any platform: what the loop reaches outside itself comes in through the
// host records below.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/resolve.h"
#include "host/folderwatch.h"
#include "plugin/compare.h"
#include "plugin/holds.h"
#include "plugin/keystate.h"
#include "plugin/panel.h"
#include "reload/copies.h"
#include "reload/filecheck.h"
#include "reload/liveediting.h"
#include "reload/problems.h"
#include "reload/reloadlog.h"
#include "reload/steps.h"
#include "settings/settings.h"

// What the loop gets from the game besides the Host (PassContext::host) and the game's clock and
// weather (Holds::game): the key table the keyboard callback writes, the folder watch, the
// panel's drawing and the game's folder. The plugin's own in the game; a test's natively.
struct LoopHost {
    KeySlot* keys = nullptr; // keySlotCount slots
    FolderWatch watch;
    void* user = nullptr;
    // Draws the open problems for this frame with the game's natives.
    void (*drawPanel)(void* user, Panel& panel, const Problems& problems) = nullptr;
    // The game's folder, as the note on an empty plugin folder names it.
    std::string (*gameFolder)(void* user) = nullptr;
};

// How far the script got; a later entry goes on from there.
enum class ScriptStage : std::uint8_t {
    settings, // reading the settings (their notes not told yet)
    binding,  // the settings read and told: finding the game's signatures
    looping,  // bound, redirected and started: ticking
};

struct PluginState {
    ScriptStage stage = ScriptStage::settings;
    // Since when the settings file is tried again, held by another program (a tick count).
    std::optional<std::uint32_t> settingsTriedSince;
    Settings settings;
    // The binding: the image's scan once made, the signature it waits at (gameSignatureCount
    // once all are bound), and whether the player was told the plugin is inactive.
    bool scanned = false;
    GameImageScan scan;
    std::size_t missingSignature = 0;
    bool inactiveTold = false;
    PassContext pass;
    LoopHost loop;
    // Every pass's hooks, in the order they run: built once from the settings.
    std::vector<ReloadHooks> hooks;
    FileCheck fileCheck;
    Copies copies;
    LiveEditing live;
    ReloadLog reloadLog;
    Problems problems;
    Panel panel;
    Holds holds;
    Compare compare;
    // The keys' last poll: a release since it began is served however slow the frames.
    std::optional<KeyPoll> poll;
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

    PluginState() = default;
    PluginState(const PluginState&) = delete;
    PluginState& operator=(const PluginState&) = delete;
    // The watch's reads end before anything they fill goes.
    ~PluginState() {
        if (loop.watch.end != nullptr) {
            loop.watch.end(loop.watch.user);
        }
    }
};

// Null until the script first starts; the script writes it once, detach takes it.
extern std::atomic<PluginState*> pluginState;
