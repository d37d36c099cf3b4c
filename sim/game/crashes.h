// A crash fails the run at once, with a transcript line saying where, whatever Wine would make
// of it.
#pragma once

// The status of a run that crashed.
inline constexpr int crashedStatus = 6;

// From now on an exception that nothing handles, on any thread, fails the run; so does one raised
// in a plugin's code while the game loads or unloads plugins. Call once the transcript is open.
void failRunsThatCrash();

// Around the game's calls that run plugins' entry points (LoadLibrary, FreeLibrary), where Wine's
// loader catches an exception and hides it: a plugin's crash there would leave no trace.
void beginPluginEntry();
void endPluginEntry();
