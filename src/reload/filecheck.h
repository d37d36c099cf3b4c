// The file check: every file checked before its loader is handed it (well-formed XML, within the
// size limit), notes on names in the plugin folder that no pass reloads, and notes on XML files
// whose shape differs from their reference. One feature of the pass, switched on by check_files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "reload/foldernames.h"
#include "reload/liveediting.h"
#include "reload/namecheck.h"
#include "reload/shapes.h"
#include "reload/steps.h"

// The folder under the plugin folder where a modder may put the game's own copy of a file, under
// its name in the plugin folder: the reference of that file's shape.
inline constexpr std::string_view originalsFolder = "originals";

// "Glowmender/originals/timecycle/w_rain.xml" for "Glowmender/timecycle/w_rain.xml".
std::string originalCopyPath(std::string_view pluginPath);

// Why a copy in the originals folder that was read is no reference, from its check: "is not
// valid XML at line 2, column 1: no element found", "is too large to check"; empty when it is
// well-formed. The plugin's note and the checker's report say it in these words.
std::string unusableCopyText(const DataFileCheck& check);

// What the notes say of a file whose copy in the originals folder is no reference (`why`, as
// unusableCopyText gives it, or "cannot be read"): the file is not compared.
std::string notComparedText(std::string_view shown, std::string_view why);

// What the check keeps of one XML file's shapes and notes in a game session. The reference is
// the game's own copy in the originals folder while one is there, else the first version handed
// over this session; a copy there that cannot be read or is not well-formed is none, and the file
// is then not compared at all, with a note that says why.
struct FileShapes {
    bool sessionKept = false;
    XmlShape session; // of the first version handed over this session
    // The originals folder's copy as last read (its entry's facts: read again when they change),
    // and its shape when it is well-formed.
    FileFacts originalFacts;
    bool originalKept = false;
    XmlShape original;
    // Why the copy there is no reference ("cannot be read", "is not valid XML at ..."); empty
    // when there is none or it is well-formed.
    std::string originalUnusable;
    // The version checked in this pass, until the pass tells what became of it.
    bool checked = false;
    XmlShape checkedShape;
    std::uint64_t checkedHash = 0;
    std::string note;      // its differences, "timecycle\w_rain.xml line 40: ..."; empty if none
    std::string panelNote; // the same with its first difference alone: one row of the panel
    // Its comments the game reads though XML does not, "clouds.xml line 980: -- inside a
    // comment; the game reads it"; empty if none.
    std::string commentNote;
    // The notes to tell, with their label: what FileHandOver::notes shows.
    std::vector<std::string> feedNotes;
    // The version and note last told, so the same bytes are not noted again at every pass.
    std::uint64_t toldHash = 0;
    std::string toldNote;
    std::uint64_t commentToldHash = 0; // the version whose comment note was last told
};

struct FileCheck {
    NameNoteMemory told; // what this game session has said about names
    FolderNames names;   // the names in the plugin's folders: listed once, then from notices
    FileShapes shapes[passFileCount];
    // By index in passFiles, the notes on the version of each file last handed over, without the
    // label, for the panel: first its comment note, then its shape note if it differs from its
    // reference, with its first difference alone ("timecycle\w_rain.xml line 40: ...; and 2
    // more"). A file's notes go when a version without them is handed over or the file is gone.
    // The version changes whenever the notes do.
    std::multimap<std::size_t, std::string> shapeNotes;
    std::uint64_t shapeNotesVersion = 0;
    // By index in passFiles, what a refusal for a clash of names says (Refusal::description).
    std::string clashes[passFileCount];
    // By index in passFiles, the refusal last told: of which bytes (their hash; none for a file
    // over the limit, never read). A save pass tells a refusal again only for a file saved, so
    // that the others the game reloads with it are not told anew; until the file is handed over
    // or gone.
    struct ToldRefusal {
        bool told = false;
        std::uint64_t hash = 0;
    };
    ToldRefusal toldRefusals[passFileCount];
};

// The check's hooks: reads the bytes, refuses a file the folder holds only under several names
// that differ in case (which one the game would read is chance) and one that is not well-formed
// (posting why), posts a comment note for an XML file handed over with comments the game reads
// though XML does not (once per version: "~y~Note:~w~ clouds.xml line 980: -- inside a comment;
// the game reads it") and a shape note for one whose shape differs from its reference (once per
// version and note: "~y~Note:~w~ timecycle\w_rain.xml line 40: sky_zenith_col_r has 12 values,
// 13 before"), both left on FileHandOver::notes for the reload log, and, after a pass over the
// plugin's files, posts the name notes. A note refuses nothing.
ReloadHooks fileCheckHooks(FileCheck& check);

// Posts the notes on names in the plugin folder that the pass does not reload, each once per game
// session: only names that came since the last notes are looked at. Every plugin-file pass does
// this by itself; the script asks for it when only such names changed, so a new one is noted
// without a reload.
void postNameNotes(FileCheck& check, const Host& host);

// Posts a note for each file the pass reloads that lies in one of the game's data folders under the
// plugin folder (gameTreeFolders), where modders who keep the game's tree put it, naming where it
// belongs, each once per game session. Looked for at start and after every pass the reload key
// made, in those folders only, and only when the plugin folder holds the folder they lie in.
void postGameTreeNotes(FileCheck& check, const Host& host);

// Keeps the names up to date from what the folder watch told.
void takeNameNotices(FileCheck& check, const FolderNotices& notices, const FolderAccess& folder);
