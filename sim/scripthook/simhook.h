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
// wait is over runs until its next scriptWait.
SIM_HOOK_API void simRunFrame(unsigned frame);

// Hands one keyboard message to every registered handler, on the calling thread.
SIM_HOOK_API void simKeyboardMessage(DWORD key, WORD repeats, BYTE scanCode, BOOL isExtended,
                                     BOOL isWithAlt, BOOL wasDownBefore, BOOL isUpNow);

// Ends the wait of every parked script, so that a test can see what a plugin does after a park.
SIM_HOOK_API void simWakeParkedScripts();

// Registered scripts and keyboard handlers still known to the hook.
SIM_HOOK_API int simRegisteredScripts();
// Every scriptRegister since the process began, whether unregistered since or not.
SIM_HOOK_API int simScriptsEverRegistered();
SIM_HOOK_API int simRegisteredHandlers();
