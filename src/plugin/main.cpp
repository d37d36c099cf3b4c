// The library's entry point and its one script: the plugin's spine.
#include <windows.h>
#include <psapi.h>

#include "game/addresses.h"
#include "game/resolve.h"
#include "hook/scripthook.h"
#include "log/log.h"
#include "log/report.h"
#include "plugin/activecopy.h"
#include "plugin/gamecontrols.h"
#include "plugin/gamehost.h"
#include "plugin/keyboard.h"
#include "plugin/loop.h"
#include "plugin/modulepath.h"
#include "plugin/otheredition.h"
#include "plugin/state.h"
#include "reload/notify.h"
#include "text/feedtext.h"

std::atomic<PluginState*> pluginState;

namespace {

// The game's version as the log's start-up report names it: written at attach, before the script
// is registered, and read by the script.
std::string gameVersion;

// The game's folder, as the note on an empty plugin folder names it.
std::string gameFolder(void*) {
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

// Binds the game, parking for as long as the game wakes the script when a signature is missing;
// a later entry parks again where the last one waited. Answers once the table is complete.
void bindGame(PluginState& state) {
    if (!state.scanned) {
        state.scan = scanGameImage();
        state.missingSignature = resolveGameAddresses(state.scan);
        state.scanned = true;
    }
    // Should a park ever end, the signatures after the missing one are bound all the same, but
    // the table stays incomplete and nothing may use it, so the script parks again.
    while (state.missingSignature < gameSignatureCount) {
        if (state.settings.showProblems && !state.inactiveTold) {
            // Once: a player who sees nothing on screen would think the plugin works.
            showNotification("~r~Glowmender is inactive:~w~ this game version (%s) is not "
                             "supported. See Glowmender.log.",
                             withoutCodeMarks(gameVersion).c_str());
            state.inactiveTold = true;
        }
        scriptWait(scriptWaitForever);
        state.missingSignature = resolveGameAddresses(state.scan, state.missingSignature + 1);
    }
    while (!gameAddressesComplete(gameAddresses)) {
        scriptWait(scriptWaitForever);
    }
}

// How long the script tries again to read a settings file another program holds, and how long it
// waits between tries: the game goes on meanwhile.
constexpr std::uint32_t settingsRetryMs = 2000;
constexpr std::uint32_t settingsRetryWaitMs = 100;

// Reads the settings; a file that is there but cannot be read yet (an editor saving it) is tried
// again on later ticks for a while before the defaults are taken; a later entry waits out what is
// left of that while.
Settings readSettingsWhenReadable(PluginState& state) {
    const FolderAccess folder = systemFolderAccess();
    if (!state.settingsTriedSince.has_value()) {
        state.settingsTriedSince = GetTickCount();
    }
    while (folder.testFile(settingsPath) == FileState::unreadable &&
           GetTickCount() - *state.settingsTriedSince < settingsRetryMs) {
        scriptWait(settingsRetryWaitMs);
    }
    return readSettings();
}

// The panel as the loop asks for it each frame, drawn with the game's natives.
void drawPanelNow(void*, Panel& panel, const Problems& problems) {
    drawPanel(panel, problems);
}

// The state of the script's first entry, or a new one: a later entry (the hook starts the script
// anew) goes on with the state the first one left.
PluginState& enteredState() {
    if (PluginState* const state = pluginState.load(); state != nullptr) {
        return *state;
    }
    PluginState* const state = new PluginState;
    state->pass.host = gameHost();
    state->loop.keys = keySlots;
    state->loop.watch = systemFolderWatch();
    state->loop.drawPanel = drawPanelNow;
    state->loop.gameFolder = gameFolder;
    state->holds.game = gameControls();
    state->holds.host = &state->pass.host;
    pluginState.store(state);
    return *state;
}

// Entered by the hook, which starts it again from here on a new fiber whenever the game loads a
// save, the old fiber deleted where it waited: each stage runs to its end once, so a later entry
// reads and tells the settings only if no entry finished that, binds and starts only if none did,
// and otherwise goes straight on ticking, with the save's own weather and hour.
void scriptMain() {
    PluginState& state = enteredState();
    if (state.stage == ScriptStage::looping) {
        forgetHolds(state.holds);
    }
    if (state.stage == ScriptStage::settings) {
        state.settings = readSettingsWhenReadable(state);
        state.holds.releaseKey = state.settings.releaseKey;
        state.holds.dayKey = state.settings.dayKey;
        buildHooks(state);
        tellSettingNotes(state);
        state.stage = ScriptStage::binding;
    }
    if (state.stage == ScriptStage::binding) {
        parkOnOtherEdition(state.settings.showProblems, state.inactiveTold);
        bindGame(state);
        startLoop(state);
        state.stage = ScriptStage::looping;
    }
    for (;;) {
        tick(state);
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
