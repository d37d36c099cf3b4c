// The game's other edition, GTA5_Enhanced.exe, which the plugin does not bind to.
#pragma once

// When the game's main module is GTA5_Enhanced.exe (game/edition.h): an ERROR entry in the log
// always, and with `showProblems` one feed message, then the script parks for good, as it does for
// a game version whose signatures it cannot find. Returns at once for any other main module.
// Script context, once, before the game is scanned.
void parkOnOtherEdition(bool showProblems);
