// The checker program's judgement of a game folder: each file the plugin would reload and what it
// would do with it, each name it would not reload, and the settings as it would read them. Free
// of any platform: the program hands in how to list folders and read files where it runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "settings/settings.h"

struct CheckerPlatform {
    // Files and folders by their whole paths, read as the plugin reads them.
    FolderAccess folder;
    // The settings as the plugin would read them from the INI file at `iniPath`.
    Settings (*settings)(const std::string& iniPath);
    char separator; // of the paths the platform takes: '\\' or '/'
};

// Writes the report on the plugin folder of `gameFolder` (an existing folder) to `out` and
// answers the exit status: 0 when nothing is wrong, 1 when something is.
int checkGameFolder(const std::string& gameFolder, const CheckerPlatform& platform,
                    std::string& out);

// The settings the plugin would use in `gameFolder`, read as the report reads them, in a form for
// scripts: one "name=value" line per setting in a fixed order (keys as their decimal codes,
// switches as 0 or 1), then one "note=TEXT" line for each problem the report notes about them.
std::string settingsInEffect(const std::string& gameFolder, const CheckerPlatform& platform);
