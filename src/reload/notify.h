// On-screen feed notifications through the game's script functions.
#pragma once

// Formats the message with the Windows C runtime into 511 bytes (a longer one is cut where it
// splits no character or colour code, and ends in "...") and posts it: a feed text begun, its
// text as one component or, past 99 bytes, in pieces the game keeps whole, and posted. Answers
// the integer the posting call left in its result block. Script context only; no wait, so several
// messages may be posted in one frame.
int showNotification(const char* format, ...) __attribute__((format(ms_printf, 1, 2)));
