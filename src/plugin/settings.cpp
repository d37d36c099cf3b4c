#include "plugin/settings.h"

#include <windows.h>

#include "plugin/keynames.h"

namespace {

constexpr char section[] = "GLOBAL";

// A key setting: a number keeps the meaning the integer INI function gives it (no range check, so
// a code of 255 or more never fires); a key name gives its code; a text that is neither gives
// `fallback` and the note "<prefix><text><suffix>".
std::uint32_t readKey(const char* iniPath, const char* key, std::uint32_t fallback,
                      const char* suffix, std::vector<std::string>& problems) {
    char text[256] = {};
    GetPrivateProfileStringA(section, key, "", text, sizeof text, iniPath);
    const KeyText read = classifyKeyText(text);
    switch (read.kind) {
    case KeyTextKind::Empty:
        return fallback;
    case KeyTextKind::Number:
        return GetPrivateProfileIntA(section, key, static_cast<INT>(fallback), iniPath);
    case KeyTextKind::Name:
        return read.code;
    case KeyTextKind::Unknown:
        break;
    }
    problems.push_back(std::string("~y~Note:~w~ ") + key + " " + text + " is not a key; " + suffix);
    return fallback;
}

bool readSwitch(const char* iniPath, const char* key) {
    return GetPrivateProfileIntA(section, key, 0, iniPath) != 0;
}

} // namespace

Settings readSettings(const char* iniPath) {
    Settings settings;
    settings.reloadKey = readKey(iniPath, "reload_key", 121, "using F10", settings.problems);
    settings.compareKey = readKey(iniPath, "compare_key", 0, "compare is off", settings.problems);
    settings.showProblems = readSwitch(iniPath, "show_problems");
    return settings;
}
