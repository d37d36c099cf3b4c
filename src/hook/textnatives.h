// The game's text natives that the feed and the panel both use: a text command begun with the
// label "STRING" takes its text as one component, the plugin's own buffer.
#pragma once

#include "hook/nativecall.h"

inline constexpr char textLabel[] = "STRING";

inline constexpr native::Native<void(const char*)> addTextComponentSubstringPlayerName{
    0x6C188BE134E074AA};
