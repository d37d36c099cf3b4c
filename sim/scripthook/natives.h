// Inside the stand-in ScriptHookV.dll: how the natives it answers read their arguments and
// answer, shared by the feed (hook.cpp), the text drawing (drawing.cpp) and the game's clock and
// weather (world.cpp). Each handler runs on the calling script's fiber, inside nativeCall.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace standin {

// The words a plugin pushed, in push order.
using NativeArguments = std::vector<std::uint64_t>;
// Answers what to record after "hook: native ", or nothing; writes its result, if any, into the
// call's result block.
using NativeHandler = std::string (*)(const NativeArguments& arguments);
using NativeTable = std::map<std::uint64_t, NativeHandler>;

// One transcript line, from any thread.
void record(const std::string& line);
std::string format(const char* fmt, ...) __attribute__((format(gnu_printf, 1, 2)));

// The block nativeCall answers: zeroed before each call, so a 32-bit result written into its
// first four bytes leaves the upper half of the first word zero.
std::uint64_t* resultBlock();

const char* textAt(std::uint64_t word);
// A text argument as the transcript shows it: quoted, with the module it lies in.
std::string describeText(std::uint64_t word);

// " [expected N argument(s), got M]", or nothing when the count is right.
std::string expectArguments(const NativeArguments& arguments, std::size_t count);

// An int, a BOOL or a float's bits: the low half of its word. A plugin pushes them with the upper
// half zero; any other upper half appends a note to `notes` (the game reads the low half only, so
// it would go unseen in the game).
std::uint32_t low32(const NativeArguments& arguments, std::size_t index, std::string& notes);
std::int32_t intArgument(const NativeArguments& arguments, std::size_t index, std::string& notes);
float floatArgument(const NativeArguments& arguments, std::size_t index, std::string& notes);

// The game's text commands: it keeps at most componentBytes bytes of one text component, and a
// command's label takes one component per "~a~" slot it has: "STRING" one, "CELL_EMAIL_BCON" ten.
inline constexpr std::size_t componentBytes = 99;
// A label's slots; 0 for one the stand-in does not know.
std::size_t labelSlots(const std::string& label);
// " [component N of M bytes: the game keeps the first 99]" for a component longer than the game
// keeps (N counted from 1), or nothing.
std::string componentNote(const std::string& component, std::size_t index);
// What the game shows of a command's components under its label: each cut to the bytes the game
// keeps, and no more of them than the label has slots. The label's problems (one it does not
// know, more components than slots) are appended to `notes`; a component's own are not.
std::string shownText(const std::string& label, const std::vector<std::string>& components,
                      std::string& notes);

// Whether the `size` bytes at `address` can be read, or written, now.
bool isReadable(const void* address, std::size_t size);
bool isWritable(const void* address, std::size_t size);

// Text drawing: SET_TEXT_*, BEGIN/END_TEXT_COMMAND_DISPLAY_TEXT and DRAW_RECT. Each frame's
// drawing becomes one "panel: " line at the frame's end, recorded only when it differs from the
// last one recorded.
void addDrawingNatives(NativeTable& table);
// A display text is begun and not yet ended: ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME, shared
// with the feed, then belongs to it.
bool displayTextOpen();
// That text component, for the display text.
std::string addDisplayText(const NativeArguments& arguments);
// After the frame's scripts ran.
void endDrawingFrame();

// The game's clock and weather.
void addWorldNatives(NativeTable& table);
// After the frame's scripts ran: the clock runs a game minute unless paused, the weather drifts
// unless persisted.
void advanceWorld();

} // namespace standin
