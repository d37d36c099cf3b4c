// The library's entry point and its one script: the plugin's spine.
#include <windows.h>
#include <psapi.h>

#include <algorithm>

#include "game/addresses.h"
#include "game/redirect.h"
#include "game/resolve.h"
#include "hook/scripthook.h"
#include "log/log.h"
#include "log/report.h"
#include "plugin/activecopy.h"
#include "plugin/gamecontrols.h"
#include "plugin/host.h"
#include "plugin/keyboard.h"
#include "plugin/modulepath.h"
#include "plugin/otheredition.h"
#include "plugin/ready.h"
#include "plugin/state.h"
#include "settings/keynames.h"
#include "reload/notify.h"
#include "text/feedtext.h"

std::atomic<PluginState*> pluginState;

namespace {

// The game's version as the log's start-up report names it: written at attach, before the script
// is registered, and read by the script.
std::string gameVersion;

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

// Each feature that a setting switches on, in the order its hooks run: the check first, so a
// refused file reaches the others as refused; the copies next, so what the game reads is what
// was checked; the reload log last, to see what all of them did.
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

// The game's folder, as the note on an empty plugin folder names it.
std::string gameFolderText() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(length, L'\0');
    folder.resize(length == 0 ? 0 : GetCurrentDirectoryW(length, folder.data()));
    const int size = WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, folder.data(), static_cast<int>(folder.size()), text.data(),
                        size, nullptr, nullptr);
    return text;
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
    // The first key pass that finds nothing says where the files go; later ones say nothing.
    if (cause == ReloadCause::key && !state.keyPassMade) {
        state.keyPassMade = true;
        const bool none =
            std::all_of(std::begin(pass.runs), std::end(pass.runs), [](const StepRun& run) {
                return run.outcome == StepOutcome::absent || run.outcome == StepOutcome::notRun;
            });
        if (none && state.settings.showProblems) {
            state.pass.host.postMessage(noFileNote(gameFolderText()));
        }
    }
}

// What the folders told since the last tick, handed to whoever keeps track: live editing's files
// and the file check's names. Collected at once before a pass the player asked for, and when live
// editing is about to read.
void takeNotices(PluginState& state, std::uint32_t now, bool passComing) {
    const Settings& settings = state.settings;
    const bool pending = passComing || (settings.reloadOnSave && anythingPending(state.live));
    const FolderNotices notices = takeFolderNotices(state.watches, now, pending);
    if (keepsNames(settings)) {
        // The names follow a folder while its watch reads: notices of every change there come.
        state.pass.followed = {&state.fileCheck.names, state.watches.folder.reading,
                               state.watches.timecycle.reading};
    }
    if (!notices.everything && notices.paths.empty()) {
        return;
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

// Binds the game, parking for as long as the game wakes the script when a signature is missing.
// Answers once the table is complete.
void bindGame(PluginState& state) {
    // Should a park ever end, the signatures after the missing one are bound all the same, but
    // the table stays incomplete and nothing may use it, so the script parks again.
    state.scan = scanGameImage();
    bool noticed = false;
    for (std::size_t missing = resolveGameAddresses(state.scan); missing < gameSignatureCount;
         missing = resolveGameAddresses(state.scan, missing + 1)) {
        if (state.settings.showProblems && !noticed) {
            // Once: a player who sees nothing on screen would think the plugin works.
            showNotification("~r~Glowmender is inactive:~w~ this game version (%s) is not "
                             "supported. See Glowmender.log.",
                             gameVersion.c_str());
            noticed = true;
        }
        scriptWait(scriptWaitForever);
    }
    while (!gameAddressesComplete(gameAddresses)) {
        scriptWait(scriptWaitForever);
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

// The longest a compare key release waits for a save to settle: a file written without end must
// not keep the key from working.
constexpr std::uint32_t compareWaitLimitMs = 1000;

// One tick of the loop. A release made during a pass is served on the next tick, after its
// scriptWait(0): each tick polls once, and a steady stream of releases still yields every frame.
void tick(PluginState& state, const KeyPoll& poll) {
    const Settings& settings = state.settings;
    const bool reloadReleased = wasKeyReleased(settings.reloadKey, true, poll);
    const bool compareReleased =
        settings.compareKey != 0 && wasKeyReleased(settings.compareKey, true, poll);
    const std::uint32_t now = GetTickCount();
    if (watchesFolders(settings)) {
        takeNotices(state, now, reloadReleased || compareReleased);
    }
    // A key pass first: it hands over every present file, so a save pending now finds nothing
    // left to reload.
    if (reloadReleased) {
        reloadPluginFiles(state, ReloadCause::key, allSteps);
    }
    // The holds' keys: off unless release_key is set, which the settings see to.
    if (settings.hourKey != 0 && wasKeyReleased(settings.hourKey, true, poll)) {
        stepHour(state.holds, true);
    }
    if (settings.hourBackKey != 0 && wasKeyReleased(settings.hourBackKey, true, poll)) {
        stepHour(state.holds, false);
    }
    if (settings.releaseKey != 0 && wasKeyReleased(settings.releaseKey, true, poll)) {
        releaseHolds(state.holds);
    }
    if (settings.previousKey != 0 && wasKeyReleased(settings.previousKey, true, poll)) {
        flipPrevious(state);
    }
    if (compareReleased) {
        // Each release asks for the other view than the one last asked for: two while a save
        // waits are there and back, no flip.
        state.compareToGameFiles =
            state.compareWaiting ? !state.compareToGameFiles : !state.compare.gameFilesShown;
        if (!state.compareWaiting) {
            state.compareAskedAt = now;
        }
        state.compareWaiting = settings.reloadOnSave && saveWaiting(state.live);
        if (!state.compareWaiting && state.compare.gameFilesShown != state.compareToGameFiles) {
            flipCompare(state);
        }
    }
    if (watchesFolders(settings)) {
        // Collected again, now that live editing may read: the key passes above took a while.
        const std::uint32_t later = GetTickCount();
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
            // Only names no pass reloads changed: a new one still gets its note, once quiet. A
            // save pass notes names by itself.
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
    if (settings.showPanel) {
        expireProblems(state.problems, GetTickCount());
        takeShapeNotes(state.problems, state.fileCheck.shapeNotes,
                       state.fileCheck.shapeNotesVersion);
        // Not over what is being compared.
        if (!state.compare.gameFilesShown && !state.previousShown) {
            drawPanel(state.panel, state.problems);
        }
    }
}

// How long the script tries again to read a settings file another program holds, and how long it
// waits between tries: the game goes on meanwhile.
constexpr std::uint32_t settingsRetryMs = 2000;
constexpr std::uint32_t settingsRetryWaitMs = 100;

// Reads the settings; a file that is there but cannot be read yet (an editor saving it) is tried
// again on later ticks for a while before the defaults are taken.
Settings readSettingsWhenReadable() {
    const FolderAccess folder = systemFolderAccess();
    const std::uint32_t start = GetTickCount();
    while (folder.testFile(settingsPath) == FileState::unreadable &&
           GetTickCount() - start < settingsRetryMs) {
        scriptWait(settingsRetryWaitMs);
    }
    return readSettings();
}

// The settings' notes: on screen with show_problems, in the log with log_reloads (without it the
// log says nothing of the settings).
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

// How many of the files a pass reloads are there now.
std::size_t presentFileCount(const FolderAccess& folder) {
    std::size_t present = 0;
    for (const StepFile& file : passFiles) {
        present += folder.testFile(file.path) != FileState::absent ? 1 : 0;
    }
    return present;
}

void scriptMain() {
    PluginState* const state = new PluginState;
    pluginState.store(state);
    state->pass.host = gameHost();
    state->settings = readSettingsWhenReadable();
    state->holds.game = gameControls();
    state->holds.host = &state->pass.host;
    state->holds.releaseKey = state->settings.releaseKey;
    buildHooks(*state);
    tellSettingNotes(*state);
    parkOnOtherEdition(state->settings.showProblems);
    bindGame(*state);
    state->compare.gameTexts = keepGameTexts(gameAddresses);
    redirectDataPaths(gameAddresses);
    if (keepsCopies(state->settings)) {
        startCopies(state->copies, state->pass.host.folder);
    }
    const std::uint32_t now = GetTickCount();
    if (watchesFolders(state->settings)) {
        startWatching(state->watches, now);
    }
    if (state->settings.reloadOnSave) {
        startLiveEditing(state->live, state->pass.host, now);
    }
    if (state->settings.showProblems) {
        state->pass.host.postMessage(
            readyLine(state->settings, presentFileCount(state->pass.host.folder)));
    }
    if (state->settings.checkFiles) {
        postGameTreeNotes(state->fileCheck, state->pass.host);
    }
    if (state->settings.showPanel) {
        startProblems(*state, GetTickCount());
    }
    std::optional<KeyPoll> poll;
    for (;;) {
        poll = nextKeyPoll(poll);
        tick(*state, *poll);
        scriptWait(0);
    }
}

void attach(HMODULE module) {
    std::string activeCopy;
    if (!claimActiveCopy(module, activeCopy)) {
        // The active copy's log stays whole: this copy only adds its one line.
        logInfo(("Another copy of Glowmender is already active (" + activeCopy +
                 "); this one stays inactive\n")
                    .c_str());
        return;
    }
    createLogFile();
    gameVersion = writeStartupReport();

    HMODULE mainModule = GetModuleHandleA(nullptr);
    HANDLE process = GetCurrentProcess();
    MODULEINFO info{};
    if (K32GetModuleInformation(process, mainModule, &info, sizeof info) != 0) {
        logInit("Successfully retrieved MODULEINFO: %s => 0x%p (0x%08X)\n", modulePath().c_str(),
                info.lpBaseOfDll, static_cast<unsigned>(info.SizeOfImage));
        scriptRegister(module, scriptMain);
        keyboardHandlerRegister(handleKeyMessage);
    } else {
        logError("Unable to retrieve MODULEINFO from GTA5.exe. Aborting...\n");
    }
}

// `processEnding`: the process is exiting (the loader's reserved argument is set), and everything
// goes with it; otherwise the plugin is unloaded while the game runs (FreeLibrary) and gives back
// what it holds: the watches' handles, the state, the claim. No further call comes from the hook
// once both unregistrations returned.
void detach(HMODULE module, bool processEnding) {
    scriptUnregister(module);
    keyboardHandlerUnregister(handleKeyMessage);
    if (processEnding) {
        return;
    }
    delete pluginState.exchange(nullptr);
    releaseActiveCopy();
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        attach(module);
        break;
    case DLL_PROCESS_DETACH:
        detach(module, reserved != nullptr);
        break;
    default:
        break;
    }
    return 1;
}
