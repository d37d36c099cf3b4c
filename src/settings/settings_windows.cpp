// The settings through the Windows INI functions, which the plugin reads them with in the game; the
// file's text besides, for the notes on its layout, which the INI functions cannot tell.
#include <windows.h>

#include "host/host.h"
#include "settings/inifile.h"
#include "settings/settings.h"

namespace {

constexpr char section[] = "GLOBAL";

std::string iniString(const void* user, const char* key) {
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
    const IniFunctions ini{iniString, iniInteger, iniPath};
    return settingsOfFile(systemFolderAccess(), iniPath, &ini);
}
