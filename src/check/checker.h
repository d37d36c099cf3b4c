// The checker program's judgement of a game folder: each file the plugin would reload and what it
// would do with it, each name it would not reload, and the settings as it would read them. Free
// of any platform: the program hands in how to list folders and read files where it runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/settings.h"
#include "reload/modfiles.h"

struct FolderEntry {
    std::string name;
    bool directory;
};

struct CheckerPlatform {
    // The entries of `folder`; false when it cannot be listed.
    bool (*list)(const std::string& folder, std::vector<FolderEntry>& entries);
    // At most `limit` bytes of the file, as the plugin reads it.
    FileState (*read)(const std::string& path, std::string& bytes, std::size_t limit);
    // The settings as the plugin would read them from the INI file at `iniPath`.
    Settings (*settings)(const std::string& iniPath);
    char separator; // of the paths the platform takes: '\\' or '/'
};

// Writes the report on the plugin folder of `gameFolder` (an existing folder) to `out` and
// answers the exit status: 0 when nothing is wrong, 1 when something is.
int checkGameFolder(const std::string& gameFolder, const CheckerPlatform& platform,
                    std::string& out);

// The settings read from the INI text `bytes` by the rules of the Windows INI functions.
Settings settingsFromIniText(std::string_view bytes);
