// Files in the plugin folder that the reload pass does not reload, and what the user likely meant.
#pragma once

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

// The data files among `presentPaths` that are not among `knownPaths`: the plugin folder's before
// the timecycle folder's, each in name order, so nothing depends on how a folder is listed.
std::vector<std::string> unknownDataFiles(std::vector<std::string> presentPaths,
                                          std::span<const char* const> knownPaths);

// A name the checker lists among the files the plugin does not reload.
struct NameNotReloaded {
    std::string path;       // plugin-relative, as in `presentPaths`
    std::string suggestion; // as suggestionFor shows it; empty when no known name is close
    // The name is a known name, or one close to it, with ".txt" after it: what an editor saves
    // when Windows hides known extensions and the name shown looks right ("clouds.xml.txt").
    bool hiddenTxt = false;
};

// The names among `presentPaths` that the checker lists as not reloaded, in unknownDataFiles's
// order: the data files that are not among `knownPaths`, each with its suggestion, and the names
// that, without a last ".txt", are one of `knownPaths` or close to one.
std::vector<NameNotReloaded> namesNotReloaded(std::vector<std::string> presentPaths,
                                              std::span<const char* const> knownPaths);

// A name no pass reloads, as the feed and the panel tell it (the feed with its label):
// "Glowmender\cloud.xml is not a file Glowmender reloads; did you mean clouds.xml?".
std::string unknownNameText(std::string_view relativePath, std::span<const char* const> knownPaths);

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
