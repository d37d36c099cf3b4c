#include "settings/settings.h"

#include <algorithm>
#include <utility>

#include "settings/inifile.h"
#include "settings/keynames.h"
#include "text/feedtext.h"
#include "text/names.h"

const char* const settingNames[13] = {
    "reload_key",     "compare_key", "previous_key",   "hour_key",    "hour_back_key",
    "day_key",        "release_key", "show_problems",  "check_files", "log_reloads",
    "reload_on_save", "show_panel",  "follow_weather",
};

const KeySettingField keySettingFields[7] = {
    {"reload_key", &Settings::reloadKey},      {"compare_key", &Settings::compareKey},
    {"previous_key", &Settings::previousKey},  {"hour_key", &Settings::hourKey},
    {"hour_back_key", &Settings::hourBackKey}, {"day_key", &Settings::dayKey},
    {"release_key", &Settings::releaseKey},
};

bool isKeyboardKey(std::uint32_t code) {
    // Mouse buttons, and the codes Windows leaves unassigned or reserves (the gamepad's among
    // them): no keyboard sends these.
    constexpr std::uint32_t notKeys[][2] = {
        {0x01, 0x02}, {0x04, 0x07}, {0x0A, 0x0B}, {0x0E, 0x0F}, {0x3A, 0x40}, {0x5E, 0x5E},
        {0x88, 0x8F}, {0x97, 0x9F}, {0xB8, 0xB9}, {0xC1, 0xDA}, {0xE0, 0xE0}, {0xE8, 0xE8},
    };
    if (code == 0 || code >= keyCodeLimit) {
        return false;
    }
    return std::none_of(std::begin(notKeys), std::end(notKeys),
                        [&](const auto& range) { return code >= range[0] && code <= range[1]; });
}

namespace {

void note(Settings& settings, std::string text, bool changesSetting) {
    // The settings file's own words (keys, values, sections) can start no code of the game's.
    settings.notes.push_back({"~y~Note:~w~ " + withoutCodeMarks(std::move(text)), changesSetting});
}

bool known(std::string_view name) {
    return std::any_of(std::begin(settingNames), std::end(settingNames),
                       [&](const char* setting) { return sameName(setting, name); });
}

// The setting spelt closest to `name`, two edits at most; null when none is that close.
const char* closestSetting(std::string_view name) {
    const char* best = nullptr;
    std::size_t bestDistance = 3;
    for (const char* setting : settingNames) {
        // Edit distance without regard to case, one row of the classic table at a time.
        const std::string_view other = setting;
        std::vector<std::size_t> row(other.size() + 1);
        for (std::size_t j = 0; j <= other.size(); ++j) {
            row[j] = j;
        }
        for (std::size_t i = 1; i <= name.size(); ++i) {
            std::size_t diagonal = row[0];
            row[0] = i;
            for (std::size_t j = 1; j <= other.size(); ++j) {
                const std::size_t above = row[j];
                row[j] = std::min(
                    {above + 1, row[j - 1] + 1,
                     diagonal + (lowerAscii(name[i - 1]) == lowerAscii(other[j - 1]) ? 0 : 1)});
                diagonal = above;
            }
        }
        if (row[other.size()] < bestDistance) {
            best = setting;
            bestDistance = row[other.size()];
        }
    }
    return best;
}

// What the file's layout says: names the plugin does not know, settings in a section it does not
// read, a setting given twice.
void noteLayout(Settings& settings, const std::vector<IniEntry>& entries) {
    std::vector<std::string> seen;
    for (const IniEntry& entry : entries) {
        const bool global = sameName(entry.section, "GLOBAL");
        if (entry.key.empty()) {
            // "=F8": a value for no setting, which only its line can name.
            if (global) {
                note(settings,
                     "Glowmender.ini line " + std::to_string(entry.line) + ": =" + entry.value +
                         " names no setting",
                     true);
            }
            continue;
        }
        if (global && entry.sectionCount == 0) {
            if (!known(entry.key)) {
                if (const char* closest = closestSetting(entry.key)) {
                    note(settings, entry.key + ": did you mean " + closest + "?", true);
                } else {
                    note(settings, entry.key + " is not a Glowmender setting", false);
                }
                continue;
            }
            const auto first = std::find_if(seen.begin(), seen.end(), [&](const std::string& s) {
                return sameName(s, entry.key);
            });
            if (first != seen.end()) {
                const auto value =
                    std::find_if(entries.begin(), entries.end(), [&](const IniEntry& e) {
                        return e.sectionCount == 0 && sameName(e.section, "GLOBAL") &&
                               sameName(e.key, entry.key);
                    });
                note(settings,
                     entry.key + " is set twice; the first, " +
                         (value->value.empty() ? std::string("(empty)") : value->value) +
                         ", is used",
                     true);
            } else {
                seen.push_back(entry.key);
            }
            continue;
        }
        const char* meant = known(entry.key) ? entry.key.c_str() : closestSetting(entry.key);
        if (meant == nullptr) {
            continue; // a section of another program's: none of Glowmender's business
        }
        const std::string suggestion =
            sameName(meant, entry.key) ? "" : std::string(" (did you mean ") + meant + "?)";
        if (global) {
            note(settings,
                 entry.key + " is in a second [" + entry.section +
                     "]; Glowmender reads only the first" + suggestion,
                 true);
        } else {
            note(settings,
                 entry.key + " is in [" + entry.section + "]; Glowmender reads only [GLOBAL]" +
                     suggestion,
                 true);
        }
    }
}

// A key setting: a number keeps the meaning the integer INI function gives it (no range check, so
// a code of 255 or more never fires) unless it does not fit in 32 bits, which is off with a note;
// a key name gives its code; a text that is neither gives
// `fallback` and a note, as does a code no keyboard sends. 0 switches a key off silently, but the
// reload key, which is on by default.
std::uint32_t readKey(Settings& settings, const SettingsSource& source, const char* key,
                      std::uint32_t fallback, const char* unknownSuffix) {
    const std::string text = source.text(source.user, key);
    const KeyText read = classifyKeyText(text);
    std::uint32_t code = fallback;
    switch (read.kind) {
    case KeyTextKind::Empty:
        return fallback;
    case KeyTextKind::Number:
        if (!iniNumberFits(text)) {
            // The INI function wraps it to whatever code is left, F10 as likely as any: a
            // number that large means no key, and off, as any code of 255 or more does.
            note(settings, std::string(key) + " " + text + " is not a key; it is off", false);
            return 0;
        }
        code = source.integer(source.user, key, fallback);
        break;
    case KeyTextKind::Name:
        return read.code;
    case KeyTextKind::Unknown:
        note(settings, std::string(key) + " " + text + " is not a key; " + unknownSuffix, true);
        return fallback;
    }
    if ((code == 0 && fallback != 0) ||
        (code != 0 && code < keyCodeLimit && !isKeyboardKey(code))) {
        note(settings,
             std::string(key) + " " + std::to_string(code) + " names no keyboard key; " +
                 "it is off",
             false);
    }
    return code;
}

// A switch: an integer as the integer INI function reads it, non-zero on; on/off, true/false or
// yes/no in any case; anything else off, with a note.
bool readSwitch(Settings& settings, const SettingsSource& source, const char* key) {
    std::string text = source.text(source.user, key);
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return false;
    }
    const char c = text[first];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
        return source.integer(source.user, key, 0) != 0;
    }
    for (const char* on : {"on", "true", "yes"}) {
        if (sameName(text, on)) {
            return true;
        }
    }
    for (const char* off : {"off", "false", "no"}) {
        if (sameName(text, off)) {
            return false;
        }
    }
    note(settings, std::string(key) + " " + text + " is not on or off; using off", true);
    return false;
}

// Of two keys alike, the later in precedence is off; the holds need the key that lets go.
void noteKeysTogether(Settings& settings) {
    for (std::size_t later = 1; later < std::size(keySettingFields); ++later) {
        std::uint32_t& code = settings.*keySettingFields[later].field;
        if (code == 0 || code >= keyCodeLimit) {
            continue;
        }
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            if (settings.*keySettingFields[earlier].field == code) {
                note(settings,
                     std::string(keySettingFields[later].name) + " and " +
                         keySettingFields[earlier].name + " are both " + keyDisplayName(code) +
                         "; " + keySettingFields[later].name + " is off",
                     true);
                code = 0;
                break;
            }
        }
    }
    if (settings.releaseKey != 0 && settings.releaseKey < keyCodeLimit) {
        return;
    }
    if (settings.followWeather) {
        settings.followWeather = false;
        note(settings, "follow_weather needs release_key; it is off", true);
    }
    const KeySettingField clockKeys[] = {{"hour_key", &Settings::hourKey},
                                         {"hour_back_key", &Settings::hourBackKey},
                                         {"day_key", &Settings::dayKey}};
    for (const KeySettingField& hold : clockKeys) {
        std::uint32_t& code = settings.*hold.field;
        if (code != 0 && code < keyCodeLimit) {
            code = 0;
            note(settings, std::string(hold.name) + " needs release_key; it is off", true);
        }
    }
}

} // namespace

Settings settingsFrom(const SettingsSource& source) {
    Settings settings;
    if (source.unreadable) {
        settings.unreadable = true;
        note(settings, "Glowmender.ini cannot be read; using the defaults", true);
        return settings;
    }
    if (source.entries != nullptr) {
        noteLayout(settings, *source.entries);
    }
    settings.reloadKey = readKey(settings, source, "reload_key", 121, "using F10");
    settings.compareKey = readKey(settings, source, "compare_key", 0, "compare is off");
    settings.previousKey = readKey(settings, source, "previous_key", 0, "it is off");
    settings.hourKey = readKey(settings, source, "hour_key", 0, "it is off");
    settings.hourBackKey = readKey(settings, source, "hour_back_key", 0, "it is off");
    settings.dayKey = readKey(settings, source, "day_key", 0, "it is off");
    settings.releaseKey = readKey(settings, source, "release_key", 0, "it is off");
    settings.showProblems = readSwitch(settings, source, "show_problems");
    settings.checkFiles = readSwitch(settings, source, "check_files");
    settings.logReloads = readSwitch(settings, source, "log_reloads");
    settings.reloadOnSave = readSwitch(settings, source, "reload_on_save");
    settings.showPanel = readSwitch(settings, source, "show_panel");
    settings.followWeather = readSwitch(settings, source, "follow_weather");
    noteKeysTogether(settings);
    return settings;
}
