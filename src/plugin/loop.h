// The script's loop, free of any platform: the features the settings switch on wired into the
// pass, the start once the game is bound, and one tick per frame (the keys, the folders'
// notices, live editing's saves, the compare key's wait, the panel). Everything it reaches
// outside itself comes through the state's host records (PassContext::host, LoopHost,
// Holds::game), so it runs natively on a test's own as it runs in the game. Script context only.
#pragma once

#include <cstdint>

#include "plugin/state.h"

// The longest a compare key release waits for a save to settle: a file written without end must
// not keep the key from working.
inline constexpr std::uint32_t compareWaitLimitMs = 1000;

// Each feature that a setting switches on, in the order its hooks run. Once, after the settings
// were read.
void buildHooks(PluginState& state);

// The settings' notes: on screen with show_problems, in the log with log_reloads (without it the
// log says nothing of the settings). Once, after buildHooks.
void tellSettingNotes(const PluginState& state);

// What comes before the first tick, once the game's addresses are bound: the game's texts kept
// and the paths redirected, the copies, the watch and live editing started, the ready line, and
// the panel's first problems.
void startLoop(PluginState& state);

// One tick of the loop, once per frame. A key released during a pass is served on the next tick.
void tick(PluginState& state);
