#pragma once

#include "scenario.h"

// Performs one scenario action on the game folder or the game, recording it. Key messages are
// handed to the input thread and delivered from there; the call returns once they were. A burst
// or a hold goes on in the background while frames run.
void performAction(const Action& action);

// Waits until every background action is over (a held file is closed, a burst written).
void finishBackgroundActions();

// The game's input thread, which delivers key messages as a game's window thread would.
bool startInputThread();
void stopInputThread();

// The game calls its own loaders, as a new session or a weather change makes it do: each reads
// whatever its path buffer holds at that moment.
void gameLoadsItsData();
