// The problems open now, for the panel drawn on the game screen: a file refused or that could not
// be read, one the game's loader failed on, one of the files the game reads by itself deleted, a
// timecycle the game shows its own of as its last good copy is gone, a name no pass reloads, a
// lens-flare set that is not whole, an XML file whose shape differs from its reference or with
// comments the game reads though XML does not, and the settings' notes for a while after the
// plugin said it was ready.
// Each stays until its cause is gone. Free of any platform; the panel is drawn elsewhere.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "reload/foldernames.h"
#include "reload/steps.h"

enum class ProblemKind : std::uint8_t {
    refused,      // a check refused the file
    unreadable,   // in use by another program, or no right to read it
    deleted,      // deleted, while the game still reads it by itself through its buffer
    loaderFailed, // the game's loader failed on it, until it next reloads the file
    copyLost,   // a timecycle not handed over whose last good copy is gone: the game shows its own
    name,       // a data file under a name no pass reloads
    lensFlares, // one or two of the three lens flares
    shape,      // a note on the version the game holds: comments the game reads though XML
                // does not, or a shape that differs from the file's reference
    setting,    // a note on the settings, for settingNotesMs after the ready line
};

struct Problem {
    ProblemKind kind;
    std::string subject; // what it is about: a plugin-relative path, or the note itself
    std::string line;    // the row that says it: "clouds.xml line 6, column 3: mismatched tag"
    // For a file that is not well-formed, its line there: at most excerptWidth characters around
    // the column, the character at the column between "~r~" and "~w~"; every "~" of the file's
    // own is "-". Empty otherwise.
    std::string excerpt;
    std::uint32_t until = 0; // for a setting note: when it closes, by the tick count
};

inline constexpr std::size_t excerptWidth = 60;
// How long the settings' notes stay on the panel after the ready line.
inline constexpr std::uint32_t settingNotesMs = 10000;

struct Problems {
    std::vector<Problem> open; // the order they came in, files in the pass's order
    // Changes whenever `open` does, so the panel lays its rows out again only then.
    std::uint64_t version = 0;
    // Files that were there when last looked at: one found gone since is a deleted file.
    bool wasPresent[passFileCount] = {};
    // The outcome of the step whose files are told now, between its game call and its end.
    StepOutcome stepOutcome = StepOutcome::notRun;
    std::size_t settingNotes = 0;      // of the open problems, the settings' notes
    std::uint64_t shapeNotesTaken = 0; // the file check's shape notes version last taken
    // Every name in the folders as last judged, by its lower-case path: how it was spelled, and
    // its row (empty when it has none). A name is judged when it first comes and again only when
    // it comes back or changes its spelling, so a notice costs what changed, not the folder.
    struct JudgedName {
        std::string path;
        std::string line;
    };
    std::map<std::string, JudgedName> judgedNames;
    std::uint64_t namesListing = 0; // the names' listing they were judged from
    std::uint64_t namesJudged = 0;  // how many names were judged in all: the work names cost
};

// The hook that opens and closes the file problems as each pass finds each file.
ReloadHooks problemsHooks(Problems& problems);

// A file live editing found deleted since it was last there.
void fileDeleted(Problems& problems, std::size_t file);

// The names in the plugin's folders changed: the name and lens-flare problems follow them. The
// first call judges every name and has `names` keep what changes from then on; later calls judge
// only the names that changed, every name again only after the folders were listed anew. Names
// the problems keep as one block in `open`, in the notes' order, the lens flares' row after it.
void takeNames(Problems& problems, FolderNames& names);

// The file check's notes on the versions the game holds (by index in passFiles, each a row's
// text, a file's in their order), taken anew when `version` is not the one last taken.
void takeShapeNotes(Problems& problems, const std::multimap<std::size_t, std::string>& notes,
                    std::uint64_t version);

// The settings' notes, open from now until `now` + settingNotesMs.
void openSettingNotes(Problems& problems, const std::vector<std::string>& notes, std::uint32_t now);

// Closes what has run out by `now` (the settings' notes).
void expireProblems(Problems& problems, std::uint32_t now);

// The line of `bytes` (any encoding the check reads) at `position`, as a problem shows it.
std::string offendingLine(const std::string& bytes, TextPosition position);

// The panel's rows for the open problems: each problem's line, with its excerpt in a row of its
// own; at most maxProblemRows problems and maxPanelRows rows, then "and N more".
inline constexpr std::size_t maxProblemRows = 6;
inline constexpr std::size_t maxPanelRows = 8;
struct PanelRow {
    std::string text; // may hold the game's colour codes
    bool excerpt;     // an offending line, drawn set in
};
std::vector<PanelRow> panelRows(const Problems& problems);
