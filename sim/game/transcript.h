// The stand-in game's transcript: every event of a run, one line each, in the order it happened,
// written through as it happens so that a crash still leaves what came before it.
#pragma once

#include <string>

// What the console shows of the transcript: the feed only; the events a player follows (all but
// frame ticks, per-frame waits and the natives behind each feed line); everything; or nothing.
enum class ConsoleEcho { FeedOnly, Events, Everything, Nothing };

// Opens (replaces) the transcript file; false when it cannot be written.
bool openTranscript(const std::string& path);
void closeTranscript();

// What the console shows besides the file, and whether the feed's colour codes become colours.
void setConsoleEcho(ConsoleEcho echo, bool colour);

// From now on every line in the file starts with "[<ms> ms] ", the time since this call: for
// real-time runs, whose timing a test reads; other runs keep their lines as they were.
void startTranscriptTimes();

// Play mode: a run of frames in which nothing happened but the scripts' scriptWait(0) is written
// as one line with its count, "idle: N frames (A to B)", instead of two lines or more per frame.
// A frame in which anything else happens keeps its "frame N" line and all of its own.
void setIdleFrameCompaction(bool on);

// Appends one line; safe from any thread. Lines starting with "feed: " are also rendered on the
// console as the game would show them.
void recordLine(const std::string& line);

// A line for the console only, not the transcript, shown where events are (echo events or all):
// play mode's status of the clock and the weather, which changes with every frame the clock
// runs.
void showOnConsole(const std::string& line);

// Renders the game's inline colour codes (~g~, ~r~, ~w~, ...) as terminal colours, or drops them.
std::string renderFeedText(const std::string& text, bool colour);
