// The file check: every file checked before its loader is handed it (well-formed XML, within the
// size limit), and notes on names in the plugin folder that no pass reloads. One feature of the
// pass, switched on by check_files.
#pragma once

#include "reload/foldernames.h"
#include "reload/liveediting.h"
#include "reload/namecheck.h"
#include "reload/steps.h"

struct FileCheck {
    NameNoteMemory told; // what this game session has said about names
    FolderNames names;   // the names in the plugin's folders: listed once, then from notices
};

// The check's hooks: reads the bytes, refuses a file that is not well-formed (posting why) and,
// after a pass over the plugin's files, posts the name notes.
ReloadHooks fileCheckHooks(FileCheck& check);

// Posts the notes on names in the plugin folder that the pass does not reload, each once per game
// session: only names that came since the last notes are looked at. Every plugin-file pass does
// this by itself; the script asks for it when only such names changed, so a new one is noted
// without a reload.
void postNameNotes(FileCheck& check, const Host& host);

// Keeps the names up to date from what the folder watch told.
void takeNameNotices(FileCheck& check, const FolderNotices& notices, const FolderAccess& folder);
