#include "plugin/loop.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/addresses.h"
#include "game/redirect.h"
#include "plugin/ready.h"
#include "settings/keynames.h"
#include "text/feedtext.h"

namespace {

// Whether the game reads copies of what was checked rather than the modder's files: wherever bytes
// are checked or compared, a write after the check must not reach the game.
bool keepsCopies(const Settings& settings) {
    return settings.checkFiles || settings.reloadOnSave || settings.previousKey != 0;
}

// Whether the names in the plugin's folders are kept: for the file check's notes and the panel.
bool keepsNames(const Settings& settings) {
    return settings.checkFiles || settings.showPanel;
}

// Whether the folders are watched: for live editing's saves, and for the names, which then need
// no listing on every pass.
bool watchesFolders(const Settings& settings) {
    return keepsNames(settings) || settings.reloadOnSave;
}

bool keyReleased(PluginState& state, std::uint32_t key) {
    return wasKeyReleased(state.loop.keys, key, true, *state.poll);
}

// The keys that are off at 0.
bool optionalKeyReleased(PluginState& state, std::uint32_t key) {
    return key != 0 && keyReleased(state, key);
}

// What the panel shows from the start: the names as the folders hold them, which files are there,
// and the settings' notes for a while.
void startProblems(PluginState& state, std::uint32_t now) {
    if (!state.fileCheck.names.listed) {
        listFolderNames(state.fileCheck.names, state.pass.host.folder);
    }
    takeNames(state.problems, state.fileCheck.names);
    for (std::size_t i = 0; i < passFileCount; ++i) {
        state.problems.wasPresent[i] =
            state.pass.host.folder.testFile(passFiles[i].path) != FileState::absent;
    }
    std::vector<std::string> notes;
    for (const SettingNote& note : state.settings.notes) {
        notes.push_back(note.text);
    }
    openSettingNotes(state.problems, notes, now);
}

// How many of the files a pass reloads are there now.
std::size_t presentFileCount(const FolderAccess& folder) {
    std::size_t present = 0;
    for (const StepFile& file : passFiles) {
        present += folder.testFile(file.path) != FileState::absent ? 1 : 0;
    }
    return present;
}

// Back from the previous versions to the last good ones, for the steps the previous key flipped.
void showLatestSaves(PluginState& state) {
    runReload(state.pass, ReloadCause::latest, state.previousSteps, ReloadMode::pluginFiles,
              state.hooks);
    state.previousShown = false;
    state.pass.host.postMessage("~b~Showing your latest save~w~");
}

// The previous key: the version saved before the last of every file that has one, in one pass of
// the steps concerned; pressed again, the latest. From the game's own files, every step with a
// copy is run, so that all of them show the plugin's files again.
void flipPrevious(PluginState& state) {
    if (state.previousShown) {
        showLatestSaves(state);
        return;
    }
    const StepMask previous = stepsWithCopies(state.copies, true);
    if (previous == 0) {
        state.pass.host.postMessage("~y~Note:~w~ no previous save to show yet");
        return;
    }
    StepMask steps = previous;
    if (state.compare.gameFilesShown) {
        redirectDataPaths(gameAddresses);
        state.compare.gameFilesShown = false;
        steps = stepsWithCopies(state.copies, false);
    }
    runReload(state.pass, ReloadCause::previous, steps, ReloadMode::pluginFiles, state.hooks);
    state.previousShown = true;
    state.previousSteps = steps;
    state.pass.host.postMessage("~b~Showing your previous save~w~ (" +
                                keyDisplayName(state.settings.previousKey) +
                                ": back to the latest)");
}

// Whatever the player does next starts from the latest saves.
void leavePreviousSaves(PluginState& state) {
    if (state.previousShown) {
        showLatestSaves(state);
    }
}

// The first key pass that finds nothing says where the files go; later ones say nothing.
void noteFirstKeyPass(PluginState& state, const ReloadPass& pass) {
    if (state.keyPassMade) {
        return;
    }
    state.keyPassMade = true;
    const bool none =
        std::all_of(std::begin(pass.runs), std::end(pass.runs), [](const StepRun& run) {
            return run.outcome == StepOutcome::absent || run.outcome == StepOutcome::notRun;
        });
    if (none && state.settings.showProblems) {
        state.pass.host.postMessage(noFileNote(state.loop.gameFolder(state.loop.user)));
    }
}

// A pass of these steps over the plugin's files (in a save pass, reading only the files that
// changed); while the game's own files are shown, the switch back to the plugin's, which reloads
// every file: the game holds its own versions of all.
void reloadPluginFiles(PluginState& state, ReloadCause cause, StepMask steps,
                       FileMask changed = ~FileMask{0}, FileMask writing = 0) {
    leavePreviousSaves(state);
    if (state.compare.gameFilesShown) {
        showPluginFiles(state.compare, state.pass, state.hooks, cause);
        return;
    }
    ReloadPass pass;
    pass.cause = cause;
    pass.steps = steps;
    pass.changed = changed;
    pass.writing = writing;
    runReload(state.pass, pass, state.hooks);
    if (cause == ReloadCause::key) {
        noteFirstKeyPass(state, pass);
    }
}

// What the folders told since the last tick, handed to whoever keeps track: live editing's files
// and the file check's names. Collected at once before a pass the player asked for, and when live
// editing is about to read.
void takeNotices(PluginState& state, std::uint32_t now, bool passComing) {
    const Settings& settings = state.settings;
    const FolderWatch& watch = state.loop.watch;
    const bool pending = passComing || (settings.reloadOnSave && anythingPending(state.live));
    const FolderNotices notices = watch.takeNotices(now, pending);
    if (keepsNames(settings)) {
        // The names follow a folder while its watch reads: notices of every change there come.
        state.pass.followed = {&state.fileCheck.names, watch.watchReading(WatchedFolder::plugin),
                               watch.watchReading(WatchedFolder::timecycle)};
    }
    if (!notices.everything && notices.paths.empty()) {
        return;
    }
    if (settings.logReloads) {
        for (const auto& [folder, name] :
             {std::pair{WatchedFolder::plugin, "Glowmender"},
              std::pair{WatchedFolder::timecycle, "Glowmender\\timecycle"}}) {
            if ((notices.lost & watchedFolderBit(folder)) != 0) {
                state.pass.host.logEntry(LogLevel::info, noticesLostEntry(name));
            }
        }
    }
    if (settings.reloadOnSave) {
        takeNotices(state.live, state.pass.host.folder, notices, now);
    }
    if (keepsNames(settings)) {
        takeNameNotices(state.fileCheck, notices, state.pass.host.folder);
    }
    if (settings.showPanel) {
        takeNames(state.problems, state.fileCheck.names);
    }
}

// The compare key's flip: to the game's own files, or back to the plugin's.
void flipCompare(PluginState& state) {
    leavePreviousSaves(state);
    if (state.compare.gameFilesShown) {
        showPluginFiles(state.compare, state.pass, state.hooks, ReloadCause::compare);
    } else {
        showGameFiles(state.compare, state.pass, state.hooks, state.settings.compareKey);
    }
}

// A compare key release: flipped now, or once a save still inside its quiet window has had its
// pass. Each release asks for the other view than the one last asked for: two while a save waits
// are there and back, no flip.
void compareKeyReleased(PluginState& state, std::uint32_t now) {
    state.compareToGameFiles =
        state.compareWaiting ? !state.compareToGameFiles : !state.compare.gameFilesShown;
    if (!state.compareWaiting) {
        state.compareAskedAt = now;
    }
    state.compareWaiting = state.settings.reloadOnSave && saveWaiting(state.live);
    if (!state.compareWaiting && state.compare.gameFilesShown != state.compareToGameFiles) {
        flipCompare(state);
    }
}

// The holds' keys: off unless release_key is set, which the settings see to. Then a day being
// played moves on, to where this frame's time has it.
void holdKeysReleased(PluginState& state) {
    const Settings& settings = state.settings;
    if (optionalKeyReleased(state, settings.hourKey)) {
        stepHour(state.holds, true);
    }
    if (optionalKeyReleased(state, settings.hourBackKey)) {
        stepHour(state.holds, false);
    }
    if (optionalKeyReleased(state, settings.dayKey)) {
        playDay(state.holds, state.pass.host.milliseconds());
    }
    if (optionalKeyReleased(state, settings.releaseKey)) {
        releaseHolds(state.holds);
    }
    if (state.holds.dayPlaying) {
        advanceDay(state.holds, state.pass.host.milliseconds());
    }
}

// Live editing's part of the tick, after the keys' passes: the saves that are due, the files
// deleted, the new names' notes, and the end of a compare release's wait.
void followSaves(PluginState& state) {
    const Settings& settings = state.settings;
    // Collected again, now that live editing may read: the key passes took a while.
    const std::uint32_t later = state.pass.host.tickCount();
    takeNotices(state, later, false);
    const LivePoll live = pollLiveEditing(state.live, state.pass.host, later);
    if (live.vanished != 0) {
        dropCopies(state.copies, state.pass.host.folder, live.vanished);
        for (std::size_t i = 0; i < passFileCount; ++i) {
            if ((live.vanished & fileBit(i)) != 0) {
                fileDeleted(state.problems, i);
            }
        }
    }
    if (live.steps != 0) {
        reloadPluginFiles(state, ReloadCause::save, live.steps, live.changed, live.writing);
    } else if (live.otherNames && settings.checkFiles) {
        // Only names no pass reloads changed: a new one still gets its note, once quiet. A save
        // pass notes names by itself.
        postNameNotes(state.fileCheck, state.pass.host);
    }
    if (state.compareWaiting &&
        (!saveWaiting(state.live) || later - state.compareAskedAt >= compareWaitLimitMs)) {
        state.compareWaiting = false;
        if (state.compare.gameFilesShown != state.compareToGameFiles) {
            flipCompare(state);
        }
    }
}

void showPanel(PluginState& state) {
    expireProblems(state.problems, state.pass.host.tickCount());
    takeShapeNotes(state.problems, state.fileCheck.shapeNotes, state.fileCheck.shapeNotesVersion);
    // Not over what is being compared.
    if (!state.compare.gameFilesShown && !state.previousShown) {
        state.loop.drawPanel(state.loop.user, state.panel, state.problems);
    }
}

} // namespace

// The check first, so a refused file reaches the others as refused; the copies next, so what the
// game reads is what was checked; the reload log last of the passes' own, to see what all of them
// did.
void buildHooks(PluginState& state) {
    const Settings& settings = state.settings;
    if (settings.checkFiles) {
        state.hooks.push_back(fileCheckHooks(state.fileCheck));
    }
    if (keepsCopies(settings)) {
        state.hooks.push_back(copiesHooks(state.copies));
    }
    if (settings.reloadOnSave) {
        state.hooks.push_back(liveEditingHooks(state.live));
    }
    if (settings.logReloads) {
        state.hooks.push_back(reloadLogHooks(state.reloadLog));
    }
    if (settings.showPanel) {
        state.hooks.push_back(problemsHooks(state.problems));
    }
    if (settings.followWeather) {
        state.hooks.push_back(followWeatherHooks(state.holds));
    }
}

void tellSettingNotes(const PluginState& state) {
    const Settings& settings = state.settings;
    // A file that could not be read may have switched either on: that note is always told.
    const bool unread = settings.unreadable;
    for (const SettingNote& note : settings.notes) {
        if (settings.showProblems || unread) {
            state.pass.host.postMessage(note.text);
        }
        if (settings.logReloads || unread) {
            state.pass.host.logEntry(note.changesSetting ? LogLevel::warning : LogLevel::info,
                                     withoutColourCodes(note.text) + "\n");
        }
    }
}

void startLoop(PluginState& state) {
    const Settings& settings = state.settings;
    const Host& host = state.pass.host;
    state.compare.gameTexts = keepGameTexts(gameAddresses);
    redirectDataPaths(gameAddresses);
    if (keepsCopies(settings)) {
        startCopies(state.copies, host.folder);
    }
    const std::uint32_t now = host.tickCount();
    if (watchesFolders(settings)) {
        state.loop.watch.startWatching(now);
    }
    if (settings.reloadOnSave) {
        startLiveEditing(state.live, host, now);
    }
    if (settings.showProblems) {
        host.postMessage(readyLine(settings, presentFileCount(host.folder)));
    }
    if (settings.checkFiles) {
        postGameTreeNotes(state.fileCheck, host);
    }
    if (settings.showPanel) {
        startProblems(state, host.tickCount());
    }
}

// A key pass first: it hands over every present file, so a save pending now finds nothing left
// to reload. Every key is judged by the one poll begun as the tick begins: a release made during
// a pass is served on the next tick, after its scriptWait(0), and a steady stream of releases
// still yields every frame.
void tick(PluginState& state) {
    const Settings& settings = state.settings;
    state.poll = nextKeyPoll(state.poll, state.pass.host.tickCount());
    const bool reloadReleased = keyReleased(state, settings.reloadKey);
    const bool compareReleased = optionalKeyReleased(state, settings.compareKey);
    const std::uint32_t now = state.pass.host.tickCount();
    if (watchesFolders(settings)) {
        takeNotices(state, now, reloadReleased || compareReleased);
    }
    if (reloadReleased) {
        reloadPluginFiles(state, ReloadCause::key, allSteps);
    }
    holdKeysReleased(state);
    if (optionalKeyReleased(state, settings.previousKey)) {
        flipPrevious(state);
    }
    if (compareReleased) {
        compareKeyReleased(state, now);
    }
    if (watchesFolders(settings)) {
        followSaves(state);
    }
    if (settings.showPanel) {
        showPanel(state);
    }
}
