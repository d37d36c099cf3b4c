// The host the plugin's logic runs on in the game: the plugin folder through the wide Windows
// functions, the tick count and performance counter, the feed and the log.
#pragma once

#include "host/host.h"

Host gameHost();
