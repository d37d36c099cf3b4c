// What the stand-in ScriptHookV.dll offers the stand-in game beyond the hook's own eight
// functions: running frames, delivering keyboard messages and reporting what plugins did.
#pragma once

#include <windows.h>

#ifdef SIM_HOOK_BUILD
#define SIM_HOOK_API extern "C" __declspec(dllexport)
#else
#define SIM_HOOK_API extern "C" __declspec(dllimport)
#endif

// Receives every event as one line of text, from whichever thread caused it.
using SimRecorder = void (*)(const char* line);
SIM_HOOK_API void simSetRecorder(SimRecorder recorder);

// Called on the script's thread at points inside a tick: at each native call and as a script
// enters a wait. The game's loaders add their own.
using SimTickPoint = void (*)();
SIM_HOOK_API void simSetTickPoint(SimTickPoint point);

// One game frame on the calling thread, which becomes the frame loop's fiber: every script whose
// wait is over runs until its next scriptWait. Then the frame ends: what its scripts drew is
// recorded as one "panel: " line if it differs from the last one recorded, the clock runs a game
// minute unless paused and the weather drifts unless persisted.
SIM_HOOK_API void simRunFrame(unsigned frame);
// Performance-counter time the last simRunFrame spent in the stand-in itself: serving natives and
// ending the frame. A benchmark takes it from the frame's time to leave the plugin's own, since
// the stand-in's natives check and format what they are given where the game's just draw.
SIM_HOOK_API LONGLONG simLastFrameStandInTime();

// The game's clock and weather as a run starts (before any frame): the time of day (default
// 12:00), the weather by name in any case (default CLEAR; FALSE for a name that is none of the
// fifteen), and how many frames each drift to the next weather of the cycle takes (default 40;
// 0: the weather never drifts).
SIM_HOOK_API BOOL simSetClock(int hour, int minute);
SIM_HOOK_API BOOL simSetWeather(const char* name);
SIM_HOOK_API void simSetWeatherDrift(unsigned frames);
// Records the clock's and the weather's changes, drifts too, from the start: otherwise they are
// recorded from the first clock or weather native a plugin calls, and a run whose plugins call
// none records nothing of them.
SIM_HOOK_API void simRecordWorld();
// How the weather and the clock stand, as "weather RAIN held, 06:00 held" or "weather CLEAR to
// CLOUDS at 0.25, 14:31 running", into `text` (cut to `size` bytes with the zero). Answers
// whether they are recorded.
SIM_HOOK_API BOOL simWorldStatus(char* text, unsigned size);

// Hands one keyboard message to every registered handler, on the calling thread.
SIM_HOOK_API void simKeyboardMessage(DWORD key, WORD repeats, BYTE scanCode, BOOL isExtended,
                                     BOOL isWithAlt, BOOL wasDownBefore, BOOL isUpNow);

// Ends the wait of every parked script, so that a test can see what a plugin does after a park.
SIM_HOOK_API void simWakeParkedScripts();

// The longest text component any plugin handed the feed or a display text so far, into `text`
// (cut to `size` bytes with the zero). Answers its length in bytes.
SIM_HOOK_API unsigned simLongestTextComponent(char* text, unsigned size);

// What the hook does when the game loads a save: every registered script starts again from its
// function on a new fiber, in the next frame, and its old fiber is deleted where it waits, with
// nothing on its stack unwound. Between frames only.
SIM_HOOK_API void simRestartScripts();

// Registered scripts and keyboard handlers still known to the hook.
SIM_HOOK_API int simRegisteredScripts();
// Every scriptRegister since the process began, whether unregistered since or not.
SIM_HOOK_API int simScriptsEverRegistered();
SIM_HOOK_API int simRegisteredHandlers();
