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

    // Where names differ only in case (a case-sensitive folder, as under Proton), the one in the
    // name's own case, else the only one, as the game opens them; of a clash, the first in byte
    // order (a file in a clash is judged by GameFolder::caseClash first).
    const FolderEntry* find(std::string_view name, bool directory) const;

    // Every entry's name that differs from `name` only in case, itself included.
    std::vector<std::string> sameNamed(std::string_view name, bool directory) const;
};

Listing listFolder(const CheckerPlatform& platform, const std::string& folder);

// The game folder as the plugin would find it, listed, with its plugin and timecycle folders.
struct GameFolder {
    GameFolder(const std::string& gameFolder, const CheckerPlatform& host);

    // The platform path of a plugin-relative path the pass tests, when such a file is there.
    std::optional<std::string> locate(std::string_view relativePath) const;

    // The names of a clash for a plugin-relative path the pass tests: two or more files that
    // differ from its name only in case, none in its own, of which the game would read any. Empty
    // when there is none.
    std::vector<std::string> caseClash(std::string_view relativePath) const;

    // The settings file, found as Windows finds it: its entry, or null when it is not there.
    const FolderEntry* iniEntry() const;

    // The path the plugin reads its settings from, whether or not the file is there.
    std::string iniPath() const;

    // The platform path of the game's own copy of a plugin-relative path, as the modder put it in
    // the originals folder (Glowmender\originals\clouds.xml, ...\originals\timecycle\...), when
    // it is there.
    std::optional<std::string> locateOriginal(std::string_view relativePath) const;

    // The plugin-relative paths of every file in the two folders, for the name notes.
    std::vector<std::string> presentPaths() const;

    // The plugin-relative paths of every file in the game's data folders under the plugin folder
    // (gameTreeFolders), each folder found in any case, as the plugin's look finds it.
    std::vector<std::string> gameTreePaths() const;

    const CheckerPlatform& platform;
    std::string folder;
    Listing game;
    std::string pluginFolder;
    std::string timecycleFolder;
    Listing plugin;
    Listing timecycle;
    // The originals folder as it is spelt there ("originals"), empty when there is none, and its
    // own timecycle folder.
    std::string originalsName;
    std::string originalsPath;
    std::string originalsTimecyclePath;
    Listing originals;
    Listing originalsTimecycle;
};

// Whether a plugin-relative path lies in the timecycle folder ("Glowmender/timecycle/w_rain.xml").
bool inTimecycleFolder(std::string_view relativePath);

// One line of the report: a name, padded so the verdicts line up, and what becomes of it.
void reportLine(std::string& out, std::string_view name, std::string_view verdict);

// A line that tells of a problem, marked so: each one counts once in the report's total.
void reportProblem(std::string& out, std::string_view name, std::string_view verdict);

// The mark that begins every line of the report that counts as a problem, and no other line.
inline constexpr std::string_view problemMark = "! ";

// A note of the report's own, on a line of its own, marked when it counts as a problem.
void reportNote(std::string& out, std::string_view text, bool problem);

// A file read and checked as the plugin reads and checks it (`xmlChecked`: as XML).
struct CheckedFile {
    FileState state = FileState::absent; // absent: gone since the folder was listed
    std::string bytes;
    DataFileCheck check;
};
CheckedFile readChecked(const CheckerPlatform& platform, const std::string& path, bool xmlChecked);

// Why the plugin would not reload a file so read and checked ("too large to check (over 16 MB)",
// "not valid XML at line 2, ..."); empty when it would. A present file only.
std::string refusalText(const CheckedFile& file);

// What a check found wrong with a file that is not well-formed XML: "not valid XML at line 2,
// column 3: mismatched tag".
std::string notValidXmlText(const DataFileCheck& check);

// The report's sections, each appending to `out`, each problem on a line marked as one.
// The files the plugin reloads, in its order; `anyFile` tells whether the folder holds one.
void reportReloadedFiles(const GameFolder& game, bool& anyFile, std::string& out);
// The names in the plugin's folders that it does not reload.
void reportOtherNames(const GameFolder& game, std::string& out);
// The shape notes check_files would post against the originals folder's copies: notes only.
void reportShapeNotes(const GameFolder& game, std::string& out);
// The files the plugin needs beside it, its own file and its folder.
void reportInstall(const GameFolder& game, bool anyFile, std::string& out);
// The settings as the plugin would read them, with their notes.
void reportSettings(const GameFolder& game, std::string& out);
