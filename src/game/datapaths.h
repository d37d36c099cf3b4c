// Every path text of the plugin but the timecycles' (reload/timecycle.h), relative to the game's
// directory. Each redirected text is both what the game's path buffer receives and what the
// reload pass tests for, so the two can never disagree.
#pragma once

#include "game/gameinterface.h"

inline constexpr char visualSettingsFile[] = "Glowmender/visualsettings.dat";
inline constexpr char waterTuneFile[] = "Glowmender/watertune.xml";
inline constexpr char cloudsFile[] = "Glowmender/clouds.xml";
inline constexpr char vfxLightningFile[] = "Glowmender/vfxlightningsettings.xml";
inline constexpr char weatherFile[] = "Glowmender/weather.xml";
inline constexpr char cloudKeyframesFile[] = "Glowmender/cloudkeyframes.xml";
// The dimension is the buffers' room: a longer text would not compile.
inline constexpr char lensFlareFiles[3][lensFlarePathRoom] = {
    "Glowmender/lensflare_m.xml",
    "Glowmender/lensflare_f.xml",
    "Glowmender/lensflare_t.xml",
};

// Each redirected text, with its zero, fits the room the game's buffer offers.
static_assert(sizeof visualSettingsFile <= visualSettingsPathRoom);
static_assert(sizeof waterTuneFile <= waterTunePathRoom);
static_assert(sizeof cloudsFile <= cloudsPathRoom);
static_assert(sizeof weatherFile <= weatherPathRoom);

// The game's own name of the weather file in its data-file list.
inline constexpr char gameWeatherFile[] = "common:/data/levels/gta5/weather.xml";
