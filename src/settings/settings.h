// The plugin's settings: "./Glowmender\Glowmender.ini", section GLOBAL, read once when the script
// starts and only read afterwards, in the script context. A missing file, section or key gives
// each setting its default; a key setting whose text names no key gives its fallback and a note.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The "./" keeps the INI functions from looking in the Windows folder, as they do for a bare name.
inline constexpr char settingsFile[] = "./Glowmender\\Glowmender.ini";

struct Settings {
    std::uint32_t reloadKey = 121; // reload_key: a number or a key name; default F10
    std::uint32_t compareKey = 0;  // compare_key: read as reload_key; 0, compare off, by default
    bool showProblems = false;     // show_problems: problems found at start go to the screen
    bool checkFiles = false;       // check_files: XML checked before the game reads it; names noted
    bool logReloads = false;       // log_reloads: each pass's steps and times go to the log
    bool reloadOnSave = false;     // reload_on_save: a saved file is reloaded without a key

    // Feed notes about settings that could not be used as written, in the order read; the
    // script posts them at start when showProblems is set.
    std::vector<std::string> problems;
};

// Where the settings' values come from: in the plugin the Windows INI functions, in the checker
// program on Linux a reading of the file by their rules.
struct SettingsSource {
    // The value text of `key` in section GLOBAL as the string INI function returns it ("" when
    // missing).
    std::string (*text)(const void* user, const char* key);
    // The value of `key` as the integer INI function returns it, `fallback` when missing.
    std::uint32_t (*integer)(const void* user, const char* key, std::uint32_t fallback);
    const void* user;
};

// Every setting, read from `source`: the rules of each setting, free of Windows.
Settings settingsFrom(const SettingsSource& source);

// Reads every setting from `iniPath`, handed to the INI functions unchanged.
Settings readSettings(const char* iniPath = settingsFile);
