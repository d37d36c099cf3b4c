// Files in the plugin folder that the reload pass does not reload, and what the user likely meant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Whether a folder entry is one the notes speak about: a name ending in ".xml" or ".dat", in
// any case (the INI, readmes and editor by-products are not: temporaries and backups by their
// endings, an editor's lock file ".#name" and an office program's owner file "~$name" by their
// beginnings).
bool isDataFileName(std::string_view name);

// The names the pass tests are written as plugin-relative paths ("Glowmender/clouds.xml",
// "Glowmender/timecycle/w_rain.xml"), in the pass's order. Names are compared as Windows does,
// without regard to case.

// Whether `relativePath` is one of `knownPaths`.
bool isKnownPath(std::string_view relativePath, std::span<const char* const> knownPaths);

// The known path whose file name is closest to that of `relativePath` by case-insensitive edit
// distance, at most 2, as the note shows it: the bare file name when it lies in the same folder,
// else its whole path with backslashes (a timecycle put in the plugin folder, or the other way
// round). A tie goes to the earlier known path. Empty when none is that close.
std::string suggestionFor(std::string_view relativePath, std::span<const char* const> knownPaths);

// The edit distance of two names without regard to ASCII case: insertions, deletions and
// substitutions of one character each.
unsigned nameDistance(std::string_view a, std::string_view b);

// The last part of a relative path: "w_rain.xml" of "Glowmender/timecycle/w_rain.xml".
std::string_view fileNameOf(std::string_view path);

// "Glowmender/timecycle/w_rain.xml" as the notes show it: "Glowmender\timecycle\w_rain.xml".
std::string displayPath(std::string_view relativePath);

// The game's own data files that Glowmender does not reload, by file name: such a name is told as
// one, never taken for a misspelling of a name the pass reloads ("water.xml" is not
// "weather.xml"). A name more is one line of the table in namecheck.cpp.
bool isGameFileNotReloaded(std::string_view fileName);

// The order the notes tell names in: the plugin folder's before the timecycle folder's, each in
// name order without regard to case, so nothing depends on how a folder is listed.
bool inNoteOrder(std::string_view a, std::string_view b);

// Where names have case (a case-sensitive folder, as when the game runs under Proton), one folder
// may hold several names that differ only in case, and the game opens the name in its own case
// when it is there, else any of the others, by chance.
struct CaseChoice {
    // Index into the spellings of the one the game reads for the name; npos when there is none
    // or it is chance.
    std::size_t chosen = static_cast<std::size_t>(-1);
    bool clash = false; // two or more, none in the name's own case
};

// Of `spellings`, the names of one folder equal to `wanted` but for case, the one the game reads
// for `wanted`: the one spelt as it is, else the only one; a clash for two or more otherwise.
CaseChoice chooseSpelling(std::string_view wanted, std::span<const std::string> spellings);

// What the pass and the checker say of a clash of `spellings` (names or paths, in any order):
// "is there as CLOUDS.XML and Clouds.xml, names that differ only in case: keep one".
std::string caseClashText(std::span<const std::string> spellings);

// What a name in the plugin's folders that no pass reloads is, as the notes tell it.
enum class NameKind : std::uint8_t {
    unknown,   // a data file no pass reloads; `suggestion` names a close one, if any is
    hiddenTxt, // a known name, or one close to it, with ".txt" after it: what an editor saves
               // when Windows hides known extensions and the name shown looks right
    gameFile,  // one of the game's files the plugin does not reload: no suggestion, ever
    otherCase, // a known name in another case, beside that name in its own case, which is
               // the one the game reads; `suggestion` is that name
    gameTree,  // a name the pass reloads, put where the game keeps it (common/data/...);
               // `suggestion` is where it belongs, "Glowmender\clouds.xml"
};

// A name the notes and the checker tell of as not reloaded.
struct NameNotReloaded {
    std::string path;       // plugin-relative, as in `presentPaths`
    std::string suggestion; // as suggestionFor shows it; empty when no known name is close
    NameKind kind = NameKind::unknown;
};

// What the notes say of one name of the plugin folder or its timecycle folder (a plugin-relative
// path), none when they leave it alone: a known name, a file that is no data file and no hidden
// ".txt", an editor's lock file. `sameNamed` holds every name of its folder equal to it but for
// case, itself among them, when there are several.
std::optional<NameNotReloaded> judgeName(std::string_view relativePath,
                                         std::span<const char* const> knownPaths,
                                         std::span<const std::string> sameNamed = {});

// The names among `presentPaths` that the notes tell of, as judgeName judges each alone: the
// plugin folder's before the timecycle folder's, each in name order, so nothing depends on how a
// folder is listed.
std::vector<std::string> unknownDataFiles(std::vector<std::string> presentPaths,
                                          std::span<const char* const> knownPaths);

// The names among `presentPaths` that the checker lists as not reloaded, in unknownDataFiles's
// order, each judged with the names of its folder that differ from it only in case.
std::vector<NameNotReloaded> namesNotReloaded(std::vector<std::string> presentPaths,
                                              std::span<const char* const> knownPaths);

// A name no pass reloads, as the feed and the panel tell it (the feed with its label):
// "Glowmender\cloud.xml is not a file Glowmender reloads; did you mean clouds.xml?",
// "Glowmender\water.xml is a game file Glowmender does not reload".
std::string unknownNameText(std::string_view relativePath, std::span<const char* const> knownPaths);
std::string notReloadedText(const NameNotReloaded& name);

// The same, as the checker's report says it after the name: "did you mean clouds.xml?".
std::string notReloadedVerdict(const NameNotReloaded& name);

// Modders keep the game's folder tree (common/data/levels/gta5/clouds.xml): the game's data folders
// under the plugin folder, where such a file is looked for by its folder, never by a walk of every
// folder. The plugin's own folders (timecycle, originals) are none of them.
inline constexpr const char* gameTreeFolders[] = {
    "Glowmender/common/data",           "Glowmender/common/data/levels/gta5",
    "Glowmender/common/data/effects",   "Glowmender/common/data/timecycle",
    "Glowmender/platform/data",         "Glowmender/platform/data/levels/gta5",
    "Glowmender/platform/data/effects", "Glowmender/platform/data/timecycle",
};

// Of `paths`, files in those folders (plugin-relative, "Glowmender/common/data/effects/x.xml"), the
// ones whose name is a name of `knownPaths`, each with the path it belongs at: in path order.
std::vector<NameNotReloaded> gameTreeNames(std::vector<std::string> paths,
                                           std::span<const char* const> knownPaths);

// The lens flares reload only as a set. When one or two of the `lensFlarePaths` are among
// `presentPaths` (compared as Windows compares names), what the feed and the panel tell of it (the
// feed with its label): "lens flares reload only when lensflare_m.xml, lensflare_f.xml and
// lensflare_t.xml are all present; missing: lensflare_f.xml". Empty when none or all are there.
std::string lensFlareGapText(std::span<const std::string> presentPaths,
                             std::span<const char* const> lensFlarePaths);

// What one game session has already said about names, so each is said once.
struct NameNoteMemory {
    std::set<std::string> toldPaths; // lower-case relative paths
    bool lensFlaresTold = false;
};

// The most unknown-name notes in one pass; the rest are summed up in one further note.
constexpr unsigned nameNotesPerPass = 5;

// The notes one pass posts for the data files found in the plugin folder and its timecycle
// folder (`presentPaths`, relative paths of files, any order): one per unknown name not yet
// told, at most five, then one "and N more"; and once per session, when one or two of the three
// `lensFlarePaths` are present but not all, which are missing. Everything reported (the names
// summed up included) is remembered in `memory`.
std::vector<std::string> nameNotes(std::vector<std::string> presentPaths,
                                   std::span<const char* const> knownPaths,
                                   std::span<const char* const> lensFlarePaths,
                                   NameNoteMemory& memory);

// The notes for `names` not yet told, in their order, as nameNotes tells unknown names: at most
// five, then one "and N more"; everything reported is remembered in `memory`.
std::vector<std::string> notesOnNames(const std::vector<NameNotReloaded>& names,
                                      NameNoteMemory& memory);
