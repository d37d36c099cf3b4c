#include "plugin/compare.h"

#include <string>

#include "game/addresses.h"
#include "game/redirect.h"
#include "plugin/keynames.h"
#include "reload/notify.h"
#include "reload/stepfiles.h"

namespace {

// Written only by the two switches below, in the script context.
bool gameFilesShown;

// A key's name for a message: its name when it has one, else its code.
std::string keyText(std::uint32_t key) {
    if (const char* name = keyNameOfCode(key)) {
        return name;
    }
    return "key " + std::to_string(key);
}

} // namespace

bool showingGameFiles() {
    return gameFilesShown;
}

StepMask comparableSteps() {
    StepMask steps = allSteps & ~stepBit(vfxLightningStep) & ~stepBit(cloudKeyframesStep);
    if (gameAddresses.weatherPath == nullptr) {
        steps &= ~stepBit(weatherStep);
    }
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        for (std::size_t i = 0; i < reloadStepFiles[step].count; ++i) {
            if (!gamePathKnown(gamePathTexts, reloadStepFiles[step].files[i].path)) {
                steps &= ~stepBit(step);
            }
        }
    }
    return steps;
}

void showGameFiles(const ReloadHooks* hooks, std::uint32_t compareKey) {
    restoreGamePaths(gamePathTexts);
    gameFilesShown = true;
    // The timecycle records hold the game's paths after every reload: that step only reloads.
    runReload(ReloadCause::compare, comparableSteps(), ReloadMode::gameFiles, hooks);
    showNotification("~b~Showing the game's own files~w~ (press %s to go back)",
                     keyText(compareKey).c_str());
}

void showPluginFiles(const ReloadHooks* hooks, ReloadCause cause) {
    redirectDataPaths();
    gameFilesShown = false;
    runReload(cause, allSteps, ReloadMode::pluginFiles, hooks);
    showNotification("~b~Showing your files~w~");
}
