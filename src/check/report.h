// The pieces of the checker's report: the game folder as the checker finds it, listed with its
// plugin and timecycle folders; the report's lines; its sections, one file each (report_*.cpp).
// Free of any platform, as the whole checker is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/checker.h"
#include "reload/xmlcheck.h"

// A folder's entries by name, found as Windows finds them: without regard to case.
struct Listing {
    bool listed = false;
    std::vector<FolderEntry> entries;

    // Of names differing only in case (possible off Windows), the first in byte order.
    const FolderEntry* find(std::string_view name, bool directory) const;
};

Listing listFolder(const CheckerPlatform& platform, const std::string& folder);

// The game folder as the plugin would find it, listed, with its plugin and timecycle folders.
struct GameFolder {
    GameFolder(const std::string& gameFolder, const CheckerPlatform& host);

    // The platform path of a plugin-relative path the pass tests, when such a file is there.
    std::optional<std::string> locate(std::string_view relativePath) const;

    // The settings file, found as Windows finds it: its entry, or null when it is not there.
    const FolderEntry* iniEntry() const;

    // The path the plugin reads its settings from, whether or not the file is there.
    std::string iniPath() const;

    // The plugin-relative paths of every file in the two folders, for the name notes.
    std::vector<std::string> presentPaths() const;

    const CheckerPlatform& platform;
    std::string folder;
    Listing game;
    std::string pluginFolder;
    std::string timecycleFolder;
    Listing plugin;
    Listing timecycle;
};

// Whether a plugin-relative path lies in the timecycle folder ("Glowmender/timecycle/w_rain.xml").
bool inTimecycleFolder(std::string_view relativePath);

// One line of the report: a name, padded so the verdicts line up, and what becomes of it.
void reportLine(std::string& out, std::string_view name, std::string_view verdict);

// What a check found wrong with a file that is not well-formed XML: "not valid XML at line 2,
// column 3: mismatched tag".
std::string notValidXmlText(const DataFileCheck& check);

// The report's sections, each appending to `out`; those that count problems answer how many.
// The files the plugin reloads, in its order; `anyFile` tells whether the folder holds one.
unsigned reportReloadedFiles(const GameFolder& game, bool& anyFile, std::string& out);
// The names in the plugin's folders that it does not reload.
unsigned reportOtherNames(const GameFolder& game, std::string& out);
// The shape notes check_files would post against the originals folder's copies: notes only.
void reportShapeNotes(const GameFolder& game, std::string& out);
// The files the plugin needs beside it, its own file and its folder.
unsigned reportInstall(const GameFolder& game, bool anyFile, std::string& out);
// The settings as the plugin would read them, with their notes.
unsigned reportSettings(const GameFolder& game, std::string& out);
