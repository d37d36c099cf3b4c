// What the plugin says on screen once it is bound to the game, so that a modder sees it runs and
// which keys do what. Free of Windows.
#pragma once

#include <cstddef>
#include <string>

#include "settings/settings.h"

// "~b~Glowmender ready:~w~ F10 reloads, F9 shows the game's files, saving reloads (11 files)":
// the reload, compare, previous, hour and release keys in effect, in this order, then "saving
// reloads" with live editing on, then how many of the files a pass reloads are there.
std::string readyLine(const Settings& settings, std::size_t presentFiles);

// The note of the first key pass of a session that finds no file: where the files go.
std::string noFileNote(const std::string& gameFolder);
