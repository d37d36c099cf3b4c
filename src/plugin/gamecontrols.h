// The game's clock and weather through its public natives, as the script hook calls them.
#pragma once

#include "plugin/holds.h"

GameControls gameControls();
