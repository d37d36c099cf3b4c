#pragma once

#include "scenario.h"

// Performs one scenario action on the game folder or the game, recording it. Key messages are
// handed to the input thread and delivered from there; the call returns once they were. A burst
// or a hold goes on in the background while frames run.
void performAction(const Action& action);

// The mode where key messages arrive while scripts run. The messages that a scenario gives a
// frame before any other action of it go out during the tick before, from the input thread, each
// at a point chosen at random after the script's poll (a native call, a game loader, its wait),
// and the script goes on while it is delivered: whatever the point, they come between that
// poll and the frame's own, as they do when delivered before the frame.
void deliverKeysDuringTicks(unsigned seed);
void queueKeyForTick(const KeyMessage& message);
// A point inside a tick, where a queued key message may go out.
void keyPoint();
// After each tick: the rest of the queued messages, all delivered before the next frame.
void finishFrameKeys();

// Waits until every background action is over (a held file is closed, a burst written).
void finishBackgroundActions();

// The game's input thread, which delivers key messages as a game's window thread would.
bool startInputThread();
void stopInputThread();

// The game calls its own loaders, as a new session or a weather change makes it do: each reads
// whatever its path buffer holds at that moment.
void gameLoadsItsData();
