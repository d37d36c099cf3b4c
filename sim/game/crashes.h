// A crash fails the run at once, with a transcript line saying where, whatever Wine would make
// of it.
#pragma once

#include <windows.h>

#include <string>

// The statuses of a run that failed: no plugin or script came up as the scenario expects, a
// buffer changed past its room, a crash.
inline constexpr int expectationsFailedStatus = 4;
inline constexpr int roomOverrunStatus = 5;
inline constexpr int crashedStatus = 6;

// Says why the run fails: a transcript line and the same text on stderr.
void reportRunFailure(const std::string& problem);

// From now on an exception that nothing handles, on any thread, fails the run; so does one raised
// in a plugin's code while the game loads or unloads plugins. Call once the transcript is open.
void failRunsThatCrash();

// The game loading and unloading a plugin, with its transcript lines. Wine's loader catches an
// exception in the plugin's entry point and hides it, so these count as plugin entries, in which
// a plugin's crash fails the run. loadPlugin answers null when the plugin did not load.
HMODULE loadPlugin(const std::string& name, const std::wstring& path);
void unloadPlugin(const std::string& name, HMODULE module);
