// The game's other edition, GTA5_Enhanced.exe, which the plugin does not bind to.
#pragma once

// When the game's main module is GTA5_Enhanced.exe (game/edition.h): an ERROR entry in the log,
// and with `showProblems` one feed message, unless `told` (then set), then the script parks for
// good, as it does for a game version whose signatures it cannot find; a later entry of the
// script parks again without a word. Returns at once for any other main module. Script context,
// before the game is scanned.
void parkOnOtherEdition(bool showProblems, bool& told);
