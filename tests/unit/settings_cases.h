// Settings files and what the plugin makes of them: one table for the rules (natively) and for
// holding the platform-free reading against the Windows INI functions (under Wine).
#pragma once

#include <string>
#include <vector>

#include "settings/settings.h"

struct SettingsCase {
    std::string name;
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

// Every pair of key settings set to the same key, the others each to a key of its own: the later
// in precedence is off, and with the release key off go the keys that hold the clock.
inline const std::vector<SettingsCase>& equalKeyCases() {
    static const std::vector<SettingsCase> cases = [] {
        constexpr std::size_t count = std::size(keySettingFields);
        const char* const keys[] = {"F1", "F2", "F3", "F4", "F6", "F7", "F8", "F9"};
        const unsigned codes[] = {0x70, 0x71, 0x72, 0x73, 0x75, 0x76, 0x77, 0x78};
        static_assert(std::size(keys) >= count);
        // What the release key lets go of, in the order the settings note them.
        const std::string clockKeys[] = {"hour_key", "hour_back_key", "day_key"};
        std::vector<SettingsCase> table;
        for (std::size_t earlier = 0; earlier < count; ++earlier) {
            for (std::size_t later = earlier + 1; later < count; ++later) {
                SettingsCase c{std::string(keySettingFields[earlier].name) + " and " +
                                   keySettingFields[later].name + " alike",
                               "[GLOBAL]\r\n",
                               {},
                               {}};
                unsigned values[count];
                for (std::size_t i = 0; i < count; ++i) {
                    const std::size_t key = i == later ? earlier : i;
                    c.ini += std::string(keySettingFields[i].name) + "=" + keys[key] + "\r\n";
                    values[i] = i == later ? 0 : codes[i];
                }
                // Built piece by piece: GCC 12 warns, wrongly, of a literal put before a temporary.
                std::string note = "!";
                note += std::string(keySettingFields[later].name) + " and " +
                        keySettingFields[earlier].name + " are both " + keys[earlier] + "; " +
                        keySettingFields[later].name + " is off";
                c.notes.push_back(note);
                if (keySettingFields[later].name == std::string("release_key")) {
                    for (const std::string& clockKey : clockKeys) {
                        for (std::size_t i = 0; i < count; ++i) {
                            if (keySettingFields[i].name == clockKey && values[i] != 0) {
                                values[i] = 0;
                                c.notes.push_back("!" + clockKey + " needs release_key; it is off");
                            }
                        }
                    }
                }
                for (std::size_t i = 0; i < count; ++i) {
                    if (values[i] != 0) {
                        c.values.push_back(std::string(keySettingFields[i].name) + "=" +
                                           std::to_string(values[i]));
                    }
                }
                table.push_back(std::move(c));
            }
        }
        return table;
    }();
    return cases;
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
        {"the file's own codes, taken apart",
         "[GLOBAL]\r\n~r~colour~n~=1\r\ncheck_files=~g~on\r\n",
         {},
         {"-r-colour-n- is not a Glowmender setting",
          "!check_files -g-on is not on or off; using off"}},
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
        // The INI functions end a value at a NUL byte, the native reading as well.
        {"a NUL byte in a value",
         std::string("[GLOBAL]\r\nreload_key=F11\0F12\r\ncheck_files=1\0x\r\n", 45),
         {"reload_key=122", "check_files=1"},
         {}},
        // The integer INI function would wrap them: 4294967417 to 121, F10.
        {"numbers that do not fit in 32 bits",
         "[GLOBAL]\r\nreload_key=" + std::string(300, '9') +
             "\r\ncompare_key=4294967417\r\nprevious_key=-4294967417\r\nhour_key=0x100000079\r\n"
             "hour_back_key=4294967295\r\nrelease_key=-1\r\n",
         {"reload_key=0", "hour_back_key=4294967295", "release_key=4294967295"},
         {"reload_key " + std::string(255, '9') + " is not a key; it is off",
          "compare_key 4294967417 is not a key; it is off",
          "previous_key -4294967417 is not a key; it is off",
          "hour_key 0x100000079 is not a key; it is off"}},
        {"a line without a setting's name",
         "[GLOBAL]\r\nreload_key=F11\r\n=F8\r\n  = \"F7\"\r\n[Other]\r\n=F6\r\n",
         {"reload_key=122"},
         {"!Glowmender.ini line 3: =F8 names no setting",
          "!Glowmender.ini line 4: =F7 names no setting"}},
        // The holds let go only by the release key: a code that never fires leaves them on.
        {"a release key of 255 or more",
         "[GLOBAL]\r\nhour_key=F7\r\nfollow_weather=1\r\nrelease_key=255\r\n",
         {"release_key=255"},
         {"!follow_weather needs release_key; it is off",
          "!hour_key needs release_key; it is off"}},
        {"a release key of the largest code",
         "[GLOBAL]\r\nhour_back_key=F6\r\nrelease_key=4294967295\r\n",
         {"release_key=4294967295"},
         {"!hour_back_key needs release_key; it is off"}},
    };
    static const std::vector<SettingsCase> all = [] {
        std::vector<SettingsCase> table = cases;
        table.insert(table.end(), equalKeyCases().begin(), equalKeyCases().end());
        return table;
    }();
    return all;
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
