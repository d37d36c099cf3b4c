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
#include "plugin/compare.h"
#include "plugin/keyboard.h"
#include "plugin/modulepath.h"
#include "plugin/settings.h"
#include "reload/diagnosis.h"
#include "reload/notify.h"
#include "reload/steps.h"
#include "reload/watcher.h"

namespace {

// Read once from the INI file when the script starts; only the script reads it.
Settings settings;

// The game's version as the log's start-up report names it: written at attach, before the script
// is registered, and read by the script.
std::string gameVersion;

// What every pass is hooked up to; with every feature off it holds nothing, and a pass then does
// exactly what the plain key pass does. Script context only.
ReloadHooks passHooks;

// A pass of these steps over the plugin's files; while the game's own files are shown, the
// switch back to the plugin's, which reloads every file: the game holds its own versions of all.
void reloadPluginFiles(ReloadCause cause, StepMask steps) {
    if (showingGameFiles()) {
        showPluginFiles(&passHooks, cause);
    } else {
        runReload(cause, steps, ReloadMode::pluginFiles, &passHooks);
    }
}

void scriptMain() {
    settings = readSettings();
    setReloadDiagnosis(settings.checkFiles, settings.logReloads);
    if (settings.showProblems) {
        for (const std::string& problem : settings.problems) {
            showNotification("%s", problem.c_str());
        }
    }
    // A missing signature parks the script; should that park ever end, the signatures after it
    // are bound all the same, but the table stays incomplete and nothing may use it, so the script
    // parks again, for as long as the game wakes it.
    const GameImageScan scan = scanGameImage();
    bool noticed = false;
    for (std::size_t missing = resolveGameAddresses(scan); missing < gameSignatureCount;
         missing = resolveGameAddresses(scan, missing + 1)) {
        if (settings.showProblems && !noticed) {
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
    redirectDataPaths();
    if (settings.reloadOnSave) {
        startLiveEditing(passHooks, GetTickCount());
    }
    // A release made during a pass is served on the next tick, after its scriptWait(0): each
    // tick polls once, and a steady stream of releases still yields every frame.
    std::optional<KeyPoll> poll;
    for (;;) {
        poll = nextKeyPoll(poll);
        // A key pass first: it hands over every present file, so a save pending now finds
        // nothing left to reload.
        if (wasKeyReleased(settings.reloadKey, true, *poll)) {
            reloadPluginFiles(ReloadCause::key, allSteps);
        }
        if (settings.compareKey != 0 && wasKeyReleased(settings.compareKey, true, *poll)) {
            if (showingGameFiles()) {
                showPluginFiles(&passHooks, ReloadCause::compare);
            } else {
                showGameFiles(&passHooks, settings.compareKey);
            }
        }
        if (settings.reloadOnSave) {
            const StepMask changed = pollLiveEditing(GetTickCount());
            if (changed != 0) {
                reloadPluginFiles(ReloadCause::save, changed);
            }
        }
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

void detach(HMODULE module) {
    scriptUnregister(module);
    keyboardHandlerUnregister(handleKeyMessage);
    releaseActiveCopy();
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        attach(module);
        break;
    case DLL_PROCESS_DETACH:
        detach(module);
        break;
    default:
        break;
    }
    return 1;
}
