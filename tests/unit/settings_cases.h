// Settings files and what the plugin makes of them: one table for the rules (natively) and for
// holding the platform-free reading against the Windows INI functions (under Wine).
#pragma once

#include <string>
#include <vector>

#include "settings/settings.h"

struct SettingsCase {
    const char* name;
    std::string ini; // the file's bytes
    // What differs from the defaults, as "setting=value" (keys by code, switches 0/1), in the
    // order of settingNames; and the notes, "!" before one that counts as a problem.
    std::vector<std::string> values;
    std::vector<std::string> notes;
};

inline std::string utf16(const std::string& ascii, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) {
        out += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
}

inline const std::vector<SettingsCase>& settingsCases() {
    static const std::vector<SettingsCase> cases = {
        {"empty", "", {}, {}},
        {"keys by name and number",
         "[GLOBAL]\r\nreload_key=F11\r\ncompare_key=0x78\r\nprevious_key=F8\r\nhour_key=F7\r\n"
         "hour_back_key=F6\r\nrelease_key=122\r\n",
         {"reload_key=122", "compare_key=120", "previous_key=119"},
         {"!release_key and reload_key are both F11; release_key is off",
          "!hour_key needs release_key; it is off", "!hour_back_key needs release_key; it is off"}},
        {"switches in words and numbers",
         "[GLOBAL]\r\ncheck_files=true\r\nreload_on_save=Yes\r\nshow_problems=ON\r\n"
         "log_reloads=1\r\nshow_panel=2\r\nfollow_weather=off\r\n",
         {"show_problems=1", "check_files=1", "log_reloads=1", "reload_on_save=1", "show_panel=1"},
         {}},
        {"a switch neither on nor off",
         "[GLOBAL]\r\ncheck_files=maybe\r\nlog_reloads=no\r\n",
         {},
         {"!check_files maybe is not on or off; using off"}},
        {"misspelt and unknown names",
         "[GLOBAL]\r\nrelaod_key=F11\r\ncolour=blue\r\n",
         {},
         {"!relaod_key: did you mean reload_key?", "colour is not a Glowmender setting"}},
        {"another section",
         "[Settings]\r\nreload_key=F11\r\nother=1\r\n",
         {},
         {"!reload_key is in [Settings]; Glowmender reads only [GLOBAL]"}},
        {"a second GLOBAL",
         "[GLOBAL]\r\nother=1\r\n[GLOBAL]\r\nreload_key=F5\r\n",
         {},
         {"other is not a Glowmender setting",
          "!reload_key is in a second [GLOBAL]; Glowmender reads only the first"}},
        {"given twice",
         "[GLOBAL]\r\nreload_key=F10\r\nreload_key=F12\r\n",
         {},
         {"!reload_key is set twice; the first, F10, is used"}},
        {"keys that are off",
         "[GLOBAL]\r\nreload_key=0\r\ncompare_key=0\r\nprevious_key=300\r\n",
         {"reload_key=0", "previous_key=300"},
         {"reload_key 0 names no keyboard key; it is off"}},
        {"a mouse button",
         "[GLOBAL]\r\ncompare_key=2\r\n",
         {"compare_key=2"},
         {"compare_key 2 names no keyboard key; it is off"}},
        {"a key text that is no key",
         "[GLOBAL]\r\nreload_key=Foo\r\ncompare_key=\" \"\r\n",
         {},
         {"!reload_key Foo is not a key; using F10"}},
        {"holds need the release key",
         "[GLOBAL]\r\nfollow_weather=1\r\nhour_key=F7\r\n",
         {},
         {"!follow_weather needs release_key; it is off",
          "!hour_key needs release_key; it is off"}},
        {"the day key needs the release key",
         "[GLOBAL]\r\nday_key=F5\r\n",
         {},
         {"!day_key needs release_key; it is off"}},
        // In the order of precedence, the day key comes after the hour keys and before the
        // release key.
        {"the day key like the hour back key, the release key like the day key",
         "[GLOBAL]\r\nhour_back_key=F5\r\nday_key=F5\r\nrelease_key=F5\r\n",
         {},
         {"!day_key and hour_back_key are both F5; day_key is off",
          "!release_key and hour_back_key are both F5; release_key is off",
          "!hour_back_key needs release_key; it is off"}},
        {"the day key with the release key",
         "[GLOBAL]\r\nday_key=F5\r\nrelease_key=F11\r\n",
         {"day_key=116", "release_key=122"},
         {}},
        {"holds with the release key",
         "[GLOBAL]\r\nfollow_weather=1\r\nhour_key=F7\r\nrelease_key=F11\r\n",
         {"hour_key=118", "release_key=122", "follow_weather=1"},
         {}},
        {"UTF-16, little end first",
         utf16("[GLOBAL]\r\nreload_key=F11\r\n", true),
         {"reload_key=122"},
         {}},
        {"UTF-16, big end first",
         utf16("[GLOBAL]\r\ncheck_files=1\r\n", false),
         {"check_files=1"},
         {}},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF[GLOBAL]\r\nreload_key=F11\r\n",
         {"reload_key=122"},
         {}},
        {"lines ending in CR alone",
         "[GLOBAL]\rreload_key=F11\rshow_panel=1\r",
         {"reload_key=122", "show_panel=1"},
         {}},
    };
    return cases;
}

// The values of `settings` that differ from the defaults, as the cases give them.
inline std::vector<std::string> changedValues(const Settings& settings) {
    const Settings defaults;
    std::vector<std::string> values;
    for (const KeySettingField& key : keySettingFields) {
        if (settings.*key.field != defaults.*key.field) {
            values.push_back(std::string(key.name) + "=" + std::to_string(settings.*key.field));
        }
    }
    const std::pair<const char*, bool Settings::*> switches[] = {
        {"show_problems", &Settings::showProblems}, {"check_files", &Settings::checkFiles},
        {"log_reloads", &Settings::logReloads},     {"reload_on_save", &Settings::reloadOnSave},
        {"show_panel", &Settings::showPanel},       {"follow_weather", &Settings::followWeather},
    };
    for (const auto& [name, field] : switches) {
        if (settings.*field) {
            values.push_back(std::string(name) + "=1");
        }
    }
    return values;
}

inline std::vector<std::string> noteTexts(const Settings& settings) {
    std::vector<std::string> notes;
    for (const SettingNote& note : settings.notes) {
        const std::string prefix = "~y~Note:~w~ ";
        std::string text = note.text.substr(note.text.rfind(prefix, 0) == 0 ? prefix.size() : 0);
        notes.push_back((note.changesSetting ? "!" : "") + text);
    }
    return notes;
}
