// The settings through the Windows INI functions, which the plugin reads them with in the game.
#include <windows.h>

#include "settings/settings.h"

namespace {

constexpr char section[] = "GLOBAL";

std::string iniText(const void* user, const char* key) {
    char text[256] = {};
    GetPrivateProfileStringA(section, key, "", text, sizeof text, static_cast<const char*>(user));
    return text;
}

std::uint32_t iniInteger(const void* user, const char* key, std::uint32_t fallback) {
    return GetPrivateProfileIntA(section, key, static_cast<INT>(fallback),
                                 static_cast<const char*>(user));
}

} // namespace

Settings readSettings(const char* iniPath) {
    return settingsFrom(SettingsSource{iniText, iniInteger, iniPath});
}
