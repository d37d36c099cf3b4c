// The texts of the reload log: one entry per step that ran or was refused, then a closing one.
#pragma once

#include <string>
#include <vector>

#include "reload/steps.h"

// What became of one step, as the reload log tells it.
enum class LoggedOutcome {
    ok,             // the loader was called (and answered true, where its answer counts)
    failed,         // the loader answered false
    notValidXml,    // refused: a file the step would hand over is not well-formed
    tooLarge,       // refused: a file too large to check
    unreadable,     // refused: a present file that could not be opened or read
    nameClash,      // refused: the file is there only under names that differ in case
    noWeatherEntry, // refused: the game's data-file list has no weather entry to redirect
};

// "Reload (key): clouds.xml ok, 0.42 ms" and its siblings, with a line end. `cause` is "key",
// "save", "compare: the game's files" or "compare: your files"; `name` names the file as the feed
// does. A refusal for notValidXml names `position` and the parser's `words`; one for nameClash
// the names, as `words`. `position` counts only
// for notValidXml, `milliseconds` only for ok and failed.
std::string reloadLogEntry(const char* cause, const char* name, LoggedOutcome outcome,
                           double milliseconds, TextPosition position = {}, const char* words = "");

// "Reload (key) done: S steps, F failed, T ms", with a line end; refusals count as failed.
std::string reloadLogClosing(const char* cause, unsigned steps, unsigned failed,
                             double milliseconds);

// "Folder watch: more changes at once in Glowmender\timecycle than it holds; every file looked at
// again", with a line end: the watch of `folder` (as the feed names it) lost its notices.
std::string noticesLostEntry(const char* folder);

// Whether an outcome counts as failed in the closing entry.
bool isFailedOutcome(LoggedOutcome outcome);

// The reload log as a feature of the pass (log_reloads): one entry per step that ran or refused a
// file, then the closing entry. An entry that tells of a failure, and the closing entry of a pass
// with one, are warnings. The notes a check left on files handed over (FileHandOver::note) follow
// their step's entry as they are, without colour codes ("Note: timecycle\w_rain.xml line 40:
// ..."): information, counted neither as steps nor as failed.
struct ReloadLog {
    double start = 0;    // when the pass began, by the host's clock
    unsigned steps = 0;  // steps with an entry
    unsigned failed = 0; // of those, steps with a failure or a refusal among their entries
    // The step's refused and unreadable files, in the order tested, until the step is done.
    std::vector<FileHandOver> stepFiles;
    std::vector<std::string> stepNotes; // the checks' notes on the step's files, until it is done
};

ReloadHooks reloadLogHooks(ReloadLog& log);
