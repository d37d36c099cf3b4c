// One active copy of the plugin per game process. A player may install it twice (Glowmender.asi
// and a renamed Glowmender2.asi), and two copies would both bind the game, both answer the
// hotkey and truncate each other's log. The first copy to attach claims the process through a
// named object that holds its file name; a later copy finds the claim and stays inert.
//
// Called from the attach and detach of DllMain only, which the loader serialises.
#pragma once

#include <windows.h>

#include <string>

// Claims the process for the copy `self`. False when another copy holds the claim: `activeName`
// is then that copy's file name, such as "Glowmender.asi".
bool claimActiveCopy(HMODULE self, std::string& activeName);

// Gives the claim up, if this copy holds it, so that a copy loaded later becomes active.
void releaseActiveCopy();
