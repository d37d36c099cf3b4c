#include "settings/settings.h"

#include "settings/keynames.h"

namespace {

// A key setting: a number keeps the meaning the integer INI function gives it (no range check, so
// a code of 255 or more never fires); a key name gives its code; a text that is neither gives
// `fallback` and the note "<prefix><text><suffix>".
std::uint32_t readKey(const SettingsSource& source, const char* key, std::uint32_t fallback,
                      const char* suffix, std::vector<std::string>& problems) {
    const std::string text = source.text(source.user, key);
    const KeyText read = classifyKeyText(text);
    switch (read.kind) {
    case KeyTextKind::Empty:
        return fallback;
    case KeyTextKind::Number:
        return source.integer(source.user, key, fallback);
    case KeyTextKind::Name:
        return read.code;
    case KeyTextKind::Unknown:
        break;
    }
    problems.push_back(std::string("~y~Note:~w~ ") + key + " " + text + " is not a key; " + suffix);
    return fallback;
}

bool readSwitch(const SettingsSource& source, const char* key) {
    return source.integer(source.user, key, 0) != 0;
}

} // namespace

Settings settingsFrom(const SettingsSource& source) {
    Settings settings;
    settings.reloadKey = readKey(source, "reload_key", 121, "using F10", settings.problems);
    settings.compareKey = readKey(source, "compare_key", 0, "compare is off", settings.problems);
    settings.showProblems = readSwitch(source, "show_problems");
    settings.checkFiles = readSwitch(source, "check_files");
    settings.logReloads = readSwitch(source, "log_reloads");
    settings.reloadOnSave = readSwitch(source, "reload_on_save");
    return settings;
}
