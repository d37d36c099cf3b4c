// The game's edition as its main module's file name tells it. The signatures and the objects
// behind them are those of GTA5.exe; the other edition's executable, GTA5_Enhanced.exe, is another
// program, whose image they would only seem to match, if at all.
#pragma once

#include <string_view>

// Whether the main module at `path` (a whole path, either slash) is GTA5_Enhanced.exe, in any
// case.
bool isEnhancedEdition(std::string_view path);

// What the plugin says of it: an ERROR entry in the log, and with show_problems the feed.
inline constexpr char enhancedEditionLogText[] =
    "The game is GTA5_Enhanced.exe: Glowmender works with GTA5.exe only. Aborting...\n";
inline constexpr char enhancedEditionMessage[] =
    "~r~Glowmender is inactive:~w~ it works with GTA5.exe only, not GTA5_Enhanced.exe";
