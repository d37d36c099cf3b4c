// What a reload pass says about the files it was handed: the XML check before each loader, notes
// on names the pass does not reload, and the reload log of each step. Off unless switched on.
#pragma once

#include "reload/steps.h"

// Switches the features on or off; the script sets them once, from the settings, before its loop.
void setReloadDiagnosis(bool checkFiles, bool logReloads);

// Called by runReload around its steps. With both features off, begin changes nothing and
// answers false. Otherwise it points `pass.hooks` at `hooks`, a copy of the pass's own hooks with
// this feature's added (chained where a hook was already set), and answers true; end then
// restores the pass's hooks, writes the closing log entry and posts the name notes.
bool beginReloadDiagnosis(ReloadPass& pass, ReloadHooks& hooks);
void endReloadDiagnosis(ReloadPass& pass);

// Posts the notes on names in the plugin folder that the pass does not reload, each once per game
// session, when the XML check is on. Each plugin-file pass does this by itself; a watcher calls
// it when only such names changed, so a new one is noted without a reload.
void postNameNotes();
