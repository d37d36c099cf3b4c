// On-screen feed notifications through the game's script functions.
#pragma once

// Formats the message with the Windows C runtime (at most 511 characters; a longer one is cut) and
// posts it with three native calls. Answers the integer the posting call left in its result block.
// Script context only; no wait, so several messages may be posted in one frame.
int showNotification(const char* format, ...) __attribute__((format(ms_printf, 1, 2)));
