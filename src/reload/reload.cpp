#include "reload/steps.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "game/addresses.h"
#include "game/datapaths.h"
#include "reload/diagnosis.h"
#include "reload/modfiles.h"
#include "reload/notify.h"
#include "reload/passclock.h"
#include "reload/stepfiles.h"
#include "reload/timecycle.h"

namespace {

// 1000.0, 0.0, 0.0, 0.0: what the visual-settings loader is handed each time.
constexpr float visualSettingsArguments[4] = {1000.0f, 0.0f, 0.0f, 0.0f};

constexpr char xmlExtension[] = "xml";

// The mode arguments 1 (clouds) and 4 (weather, timecycles) are the values the game's own code
// passes when it loads these files itself: the function of signature 1 tests its argument against
// 1, and the caller found by signature 2 tests its mode against 4 before it calls the water-tune
// loader. Another value would send the loaders down a path the plugin knows nothing of.

StepOutcome truthOutcome(std::uint8_t answer) {
    return answer != 0 ? StepOutcome::ranOk : StepOutcome::loaderFailed;
}

StepOutcome callVisualSettings(const StepCall&) {
    // The game reads the block as one 16-byte vector with an aligned load, which faults on an
    // address that is not a multiple of 16.
    alignas(16) float arguments[4];
    std::memcpy(arguments, visualSettingsArguments, sizeof arguments);
    return truthOutcome(
        gameAddresses.visualSettingsLoad(gameAddresses.visualSettingsObject, arguments));
}

StepOutcome callWaterTune(const StepCall&) {
    return truthOutcome(gameAddresses.waterTuneLoad());
}

StepOutcome callClouds(const StepCall&) {
    gameAddresses.cloudsLoad(1);
    return StepOutcome::ranOk;
}

StepOutcome callVfxLightning(const StepCall&) {
    gameAddresses.vfxLightningLoad(*gameAddresses.vfxLightningObjectRef, vfxLightningFile,
                                   xmlExtension, gameAddresses.vfxLightningContext, 0);
    return StepOutcome::ranOk;
}

StepOutcome callWeather(const StepCall&) {
    // Without its data-file entry the game's weather path still names the game's own file, so a
    // reload would not read the plugin's copy: report that instead of a success.
    if (gameAddresses.weatherPath == nullptr) {
        return StepOutcome::noGameTarget;
    }
    gameAddresses.weatherLoad(gameAddresses.weatherObject, 4);
    return StepOutcome::ranOk;
}

StepOutcome callTimecycles(const StepCall& call) {
    // Reading the game's own files means leaving the records as they are.
    bool redirect[timecycleFileCount] = {};
    if (call.pass.mode == ReloadMode::pluginFiles) {
        std::memcpy(redirect, call.handedOver, sizeof redirect);
    }
    reloadTimecycleRecords(redirect);
    return StepOutcome::ranOk;
}

StepOutcome callCloudKeyframes(const StepCall&) {
    return truthOutcome(gameAddresses.cloudKeyframesLoad(gameAddresses.cloudKeyframesObject,
                                                         cloudKeyframesFile, 0));
}

StepOutcome callLensFlares(const StepCall&) {
    gameAddresses.lensFlareLoad(gameAddresses.lensFlareObject);
    return StepOutcome::ranOk;
}

constexpr std::size_t mostFilesOfAStep = timecycleFileCount;

void runStep(ReloadPass& pass, std::size_t index) {
    const ReloadStep& step = reloadSteps[index];
    const StepFileList& files = reloadStepFiles[index];
    const ReloadHooks* hooks = pass.hooks;
    const bool readBytes = hooks != nullptr && hooks->readBytes;
    const bool pluginFiles = pass.mode == ReloadMode::pluginFiles;
    const bool checks = pluginFiles && hooks != nullptr && hooks->checkFile != nullptr;
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);

    FileFate fates[mostFilesOfAStep];
    bool handedOver[mostFilesOfAStep] = {};
    std::string bytes[mostFilesOfAStep];
    std::size_t tested = 0;
    std::size_t handedCount = 0;
    bool anyUnreadable = false;
    bool anyRefused = false;
    for (std::size_t i = 0; i < files.count; ++i) {
        const StepFile& file = files.files[i];
        const FileState state =
            readBytes ? readModFile(file.path, bytes[i], hooks->readLimit) : testModFile(file.path);
        FileFate fate = FileFate::handedOver;
        if (state == FileState::absent) {
            fate = FileFate::absent;
        } else if (state == FileState::unreadable) {
            fate = FileFate::unreadable;
            anyUnreadable = true;
            // Say it where the player asked for a reload (the reload key, or the compare key
            // bringing the plugin's files back); a save pass tries again by itself.
            if (pass.cause != ReloadCause::save && pluginFiles) {
                showNotification("~y~Note:~w~ %s is in use by another program or cannot be read; "
                                 "it was not reloaded",
                                 file.shown);
            }
        } else if (checks && !hooks->checkFile(hooks->checkUser, pass, index, file, bytes[i])) {
            fate = FileFate::refused;
            anyRefused = true;
        }
        fates[i] = fate;
        tested = i + 1;
        if (fate == FileFate::handedOver) {
            handedOver[i] = true;
            ++handedCount;
        } else if (files.rule == StepFileRule::allInOrder) {
            // Later files are not even tested once one is missing.
            break;
        }
    }

    const bool callGame =
        files.rule == StepFileRule::each ? handedCount > 0 : handedCount == files.count;
    StepOutcome outcome;
    if (callGame) {
        outcome = step.call(StepCall{pass, handedOver});
        if (pluginFiles) {
            showNotification("%s", outcome == StepOutcome::ranOk ? step.successMessage
                                                                 : step.failureMessage);
        }
    } else if (anyRefused) {
        outcome = StepOutcome::refused;
    } else if (anyUnreadable) {
        outcome = StepOutcome::unreadable;
    } else {
        outcome = StepOutcome::absent;
    }

    if (hooks != nullptr && hooks->fileTested != nullptr) {
        for (std::size_t i = 0; i < tested; ++i) {
            FileFate fate = fates[i];
            if (fate == FileFate::handedOver && !callGame) {
                fate = FileFate::heldBack;
            }
            const bool read = readBytes && fate != FileFate::absent && fate != FileFate::unreadable;
            hooks->fileTested(hooks->fileUser, pass, index, files.files[i], fate,
                              read ? &bytes[i] : nullptr);
        }
    }
    pass.runs[index] = StepRun{outcome, millisecondsSince(start)};
    if (hooks != nullptr && hooks->stepDone != nullptr) {
        hooks->stepDone(hooks->stepUser, pass, index);
    }
}

} // namespace

const ReloadStep reloadSteps[reloadStepCount] = {
    {"visualsettings.dat", callVisualSettings, "~g~Successfully~w~ reloaded visualsettings.dat",
     "~r~Error:~w~ An unknown error occurred while reloading visualsettings.dat"},
    {"watertune.xml", callWaterTune, "~g~Successfully~w~ reloaded watertune.xml",
     "~r~Error:~w~ An unknown error occurred while reloading watertune.xml"},
    {"clouds.xml", callClouds, "~g~Successfully~w~ reloaded clouds.xml", nullptr},
    {"vfxlightningsettings.xml", callVfxLightning,
     "~g~Successfully~w~ reloaded vfxlightningsettings.xml", nullptr},
    {"weather.xml", callWeather, "~g~Successfully~w~ reloaded weather.xml",
     "~r~Error:~w~ An unknown error occurred while reloading weather.xml"},
    {"timecycles", callTimecycles, "~g~Successfully~w~ reloaded timecycles", nullptr},
    {"CloudKeyframes.xml", callCloudKeyframes, "~g~Successfully~w~ reloaded CloudKeyframes.xml",
     "~r~Error:~w~ An unknown error occurred while reloading CloudKeyframes.xml"},
    {"lensflare data", callLensFlares, "~g~Successfully~w~ reloaded lensflare data", nullptr},
};

void runReload(ReloadPass& pass) {
    ReloadHooks diagnosisHooks;
    const bool diagnosed = beginReloadDiagnosis(pass, diagnosisHooks);
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        if ((pass.steps & stepBit(step)) != 0) {
            runStep(pass, step);
        }
    }
    if (diagnosed) {
        endReloadDiagnosis(pass);
    }
}
