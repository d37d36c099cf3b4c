#pragma once

#include "scenario.h"

// Performs one scenario action on the game folder or the game, recording it. Key messages are
// handed to the input thread and delivered from there; the call returns once they were.
void performAction(const Action& action);

// The game's input thread, which delivers key messages as a game's window thread would.
bool startInputThread();
void stopInputThread();
