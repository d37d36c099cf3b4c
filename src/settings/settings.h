// The plugin's settings: "./Glowmender\Glowmender.ini", section GLOBAL, read once when the script
// starts and only read afterwards, in the script context. A missing file, section or key gives
// each setting its default. Whatever the file holds that could mean something else than it
// does, or that the plugin does not use as written, gets a note: a key text that names no key, a
// switch that is neither on nor off, a misspelt setting, one in another section or given twice,
// two keys alike, a file that cannot be read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The "./" keeps the INI functions from looking in the Windows folder, as they do for a bare name.
inline constexpr char settingsFile[] = "./Glowmender\\Glowmender.ini";
// The same file as the plugin's folder access names it.
inline constexpr char settingsPath[] = "Glowmender/Glowmender.ini";

struct SettingNote {
    std::string text; // a feed text: "~y~Note:~w~ ..."
    // Whether the note tells of a setting that does not do what the file says (the checker then
    // counts it as a problem), rather than of one that does, with a consequence worth knowing.
    bool changesSetting;
};

struct Settings {
    // Keys: a number or a key name; 0, or 255 or more, is off.
    std::uint32_t reloadKey = 121; // reload_key: default F10
    std::uint32_t compareKey = 0;  // compare_key: the game's own files and back
    std::uint32_t previousKey = 0; // previous_key: the previous save and back
    std::uint32_t hourKey = 0;     // hour_key: the next whole hour, held
    std::uint32_t hourBackKey = 0; // hour_back_key: the previous whole hour, held
    std::uint32_t dayKey = 0;      // day_key: the whole day played in 24 seconds, then held
    std::uint32_t releaseKey = 0;  // release_key: lets go of every hold
    // Switches: an integer (non-zero is on) or on/off, true/false, yes/no.
    bool showProblems = false;  // show_problems: problems and the ready line go to the feed
    bool checkFiles = false;    // check_files: XML checked before the game reads it; names noted
    bool logReloads = false;    // log_reloads: each pass's steps and times go to the log
    bool reloadOnSave = false;  // reload_on_save: a saved file is reloaded without a key
    bool showPanel = false;     // show_panel: open problems drawn on the game screen
    bool followWeather = false; // follow_weather: a saved timecycle's weather is shown, held

    // In the order found: the file's layout first, then each setting's value, then what two
    // settings say together.
    std::vector<SettingNote> notes;
    // The file was there but could not be read: the defaults are in effect.
    bool unreadable = false;
};

// One key line of the settings file, as the file lays them out.
struct IniEntry;

// Where the settings come from: in the plugin the Windows INI functions for the values and the
// file's text for its layout; in the checker program on Linux a reading of the file by their
// rules.
struct SettingsSource {
    // Every key line of the file, in order, with its section (settings/inifile.h).
    const std::vector<IniEntry>* entries = nullptr;
    // The value text of `key` in section GLOBAL as the string INI function returns it ("" when
    // missing).
    std::string (*text)(const void* user, const char* key) = nullptr;
    // The value of `key` as the integer INI function returns it, `fallback` when missing.
    std::uint32_t (*integer)(const void* user, const char* key, std::uint32_t fallback) = nullptr;
    const void* user = nullptr;
    // The file is there but could not be read: the defaults, and a note.
    bool unreadable = false;
};

// Every setting, read from `source`: the rules of each setting, free of Windows.
Settings settingsFrom(const SettingsSource& source);

// Reads every setting from the settings file: the values through the INI functions, handed
// `iniPath` unchanged.
Settings readSettings(const char* iniPath = settingsFile);

// The settings' names, in the order above: what a note's suggestion is chosen from.
extern const char* const settingNames[13];

// The key settings in their order of precedence: of two alike, the later is off.
struct KeySettingField {
    const char* name;
    std::uint32_t Settings::*field;
};
extern const KeySettingField keySettingFields[7];

// Whether a code from 1 to 254 is one a keyboard sends (not a mouse button, not unassigned).
bool isKeyboardKey(std::uint32_t code);
