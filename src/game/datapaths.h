// The plugin folder's data files, relative to the game's directory. Each text is both what the
// game's path buffer receives and what the reload pass tests for, so the two can never disagree.
#pragma once

inline constexpr char visualSettingsFile[] = "Glowmender/visualsettings.dat";
inline constexpr char waterTuneFile[] = "Glowmender/watertune.xml";
inline constexpr char cloudsFile[] = "Glowmender/clouds.xml";
inline constexpr char vfxLightningFile[] = "Glowmender/vfxlightningsettings.xml";
inline constexpr char weatherFile[] = "Glowmender/weather.xml";
inline constexpr char cloudKeyframesFile[] = "Glowmender/cloudkeyframes.xml";
inline constexpr char lensFlareFiles[3][27] = {
    "Glowmender/lensflare_m.xml",
    "Glowmender/lensflare_f.xml",
    "Glowmender/lensflare_t.xml",
};

// The game's own name of the weather file in its data-file list.
inline constexpr char gameWeatherFile[] = "common:/data/levels/gta5/weather.xml";
