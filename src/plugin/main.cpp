// The library's entry point and its one script: the plugin's spine.
#include <windows.h>
#include <psapi.h>

#include "game/addresses.h"
#include "game/redirect.h"
#include "game/resolve.h"
#include "hook/scripthook.h"
#include "log/log.h"
#include "log/report.h"
#include "plugin/activecopy.h"
#include "plugin/host.h"
#include "plugin/keyboard.h"
#include "plugin/modulepath.h"
#include "plugin/state.h"
#include "reload/notify.h"

std::atomic<PluginState*> pluginState;

namespace {

// The game's version as the log's start-up report names it: written at attach, before the script
// is registered, and read by the script.
std::string gameVersion;

// Each feature that a setting switches on, in the order its hooks run: the check first, so a
// refused file reaches the others as refused; the reload log last, to see what all of them did.
void buildHooks(PluginState& state) {
    const Settings& settings = state.settings;
    if (settings.checkFiles) {
        state.hooks.push_back(fileCheckHooks(state.fileCheck));
    }
    if (settings.reloadOnSave) {
        state.hooks.push_back(liveEditingHooks(state.live));
    }
    if (settings.logReloads) {
        state.hooks.push_back(reloadLogHooks(state.reloadLog));
    }
}

// A pass of these steps over the plugin's files; while the game's own files are shown, the
// switch back to the plugin's, which reloads every file: the game holds its own versions of all.
void reloadPluginFiles(PluginState& state, ReloadCause cause, StepMask steps) {
    if (state.compare.gameFilesShown) {
        showPluginFiles(state.compare, state.pass, state.hooks, cause);
    } else {
        runReload(state.pass, cause, steps, ReloadMode::pluginFiles, state.hooks);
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

// One tick of the loop. A release made during a pass is served on the next tick, after its
// scriptWait(0): each tick polls once, and a steady stream of releases still yields every frame.
void tick(PluginState& state, const KeyPoll& poll) {
    const Settings& settings = state.settings;
    // A key pass first: it hands over every present file, so a save pending now finds nothing
    // left to reload.
    if (wasKeyReleased(settings.reloadKey, true, poll)) {
        reloadPluginFiles(state, ReloadCause::key, allSteps);
    }
    if (settings.compareKey != 0 && wasKeyReleased(settings.compareKey, true, poll)) {
        if (state.compare.gameFilesShown) {
            showPluginFiles(state.compare, state.pass, state.hooks, ReloadCause::compare);
        } else {
            showGameFiles(state.compare, state.pass, state.hooks, settings.compareKey);
        }
    }
    if (settings.reloadOnSave) {
        const std::uint32_t now = GetTickCount();
        const bool noticed = takeFolderNotices(state.watches, now);
        const LivePoll live = pollLiveEditing(state.live, state.pass.host, now, noticed);
        // Only names no pass reloads changed: a new one still gets its note, now that the folder
        // has been quiet. A save pass notes names by itself.
        if (live.otherNamesOnly && settings.checkFiles) {
            postNameNotes(state.fileCheck, state.pass.host);
        }
        if (live.changed != 0) {
            reloadPluginFiles(state, ReloadCause::save, live.changed);
        }
    }
}

void scriptMain() {
    PluginState* const state = new PluginState;
    pluginState.store(state);
    state->settings = readSettings();
    state->pass.host = gameHost();
    buildHooks(*state);
    if (state->settings.showProblems) {
        for (const std::string& problem : state->settings.problems) {
            showNotification("%s", problem.c_str());
        }
    }
    bindGame(*state);
    state->compare.gameTexts = keepGameTexts(gameAddresses);
    redirectDataPaths(gameAddresses);
    if (state->settings.reloadOnSave) {
        const std::uint32_t now = GetTickCount();
        startWatching(state->watches, now);
        startLiveEditing(state->live, state->pass.host, now);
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
