#pragma once

// Runs frames until the player quits. Key messages arrive as lines on standard input,
// "key <vk> down" or "key <vk> up", and are delivered from a thread of their own, as a game's
// window thread would; "quit" or the end of input ends the session.
// Frames in which nothing but the scripts' waits happens are counted in the transcript, not
// written out one by one. Once a plugin asked about the clock or the weather, the console gets
// "status: weather RAIN held, 06:00 held" whenever that changes. Answers the number of frames run.
unsigned playUntilQuit(unsigned frameMilliseconds);
