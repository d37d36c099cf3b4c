#pragma once

// Runs frames until the player quits. Key messages arrive as lines on standard input,
// "key <vk> down" or "key <vk> up", and are delivered from a thread of their own, as a game's
// window thread would; "quit" or the end of input ends the session.
// Answers the number of frames run.
unsigned playUntilQuit(unsigned frameMilliseconds);
