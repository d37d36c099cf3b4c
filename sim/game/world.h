// The game's clock and weather, which the stand-in script hook keeps and answers natives from:
// how a scenario starts them, and what the game says of them.
#pragma once

#include <string>

#include "scenario.h"

// The switches that start the clock and the weather, before any plugin loads; each also has
// their changes recorded from the start, drifts included:
//   clock HH:MM              the time of day the clock starts at (default 12:00)
//   weather NAME             the weather, one of the fifteen, in any case (default CLEAR)
//   weather-drift N          frames until the weather drifts to the next one of its cycle
//                            (default 40; 0: never)
bool isWorldSwitch(const std::string& name);
// False, with the reason in `error`, for a malformed value.
bool applyWorldSwitch(const Switch& entry, std::string& error);

// "game: at the end: weather RAIN held, 06:00 held", once the plugins are unloaded, in a run
// that called a clock or weather native or set either by a switch; nothing in any other run.
void reportWorldAtEnd();

// How they stand, "weather RAIN held, 06:00 held", once a plugin or a switch asked about them;
// empty before.
std::string worldStatus();
