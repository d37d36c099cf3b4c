#include "plugin/compare.h"

#include <string>

#include "game/addresses.h"
#include "settings/keynames.h"

StepMask comparableSteps(const Compare& compare) {
    StepMask steps = allSteps & ~stepBit(vfxLightningStep) & ~stepBit(cloudKeyframesStep);
    if (gameAddresses.weatherPath == nullptr) {
        steps &= ~stepBit(weatherStep);
    }
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        for (std::size_t i = 0; i < reloadStepFiles[step].count; ++i) {
            if (!gamePathKnown(compare.gameTexts, reloadStepFiles[step].files[i].path)) {
                steps &= ~stepBit(step);
            }
        }
    }
    return steps;
}

void showGameFiles(Compare& compare, PassContext& context, std::span<const ReloadHooks> hooks,
                   std::uint32_t compareKey) {
    restoreGamePaths(compare.gameTexts);
    compare.gameFilesShown = true;
    // The timecycle records hold the game's paths after every reload: that step only reloads.
    runReload(context, ReloadCause::compare, comparableSteps(compare), ReloadMode::gameFiles,
              hooks);
    context.host.postMessage("~b~Showing the game's own files~w~ (press " +
                             keyDisplayName(compareKey) + " to go back)");
}

void showPluginFiles(Compare& compare, PassContext& context, std::span<const ReloadHooks> hooks,
                     ReloadCause cause) {
    redirectDataPaths(gameAddresses);
    compare.gameFilesShown = false;
    runReload(context, cause, allSteps, ReloadMode::pluginFiles, hooks);
    context.host.postMessage("~b~Showing your files~w~");
}
