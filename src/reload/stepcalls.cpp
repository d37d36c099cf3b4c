// The steps' game calls: each loader called with the arguments the game's own code passes, its
// buffer or record pointed at the file's read path for the length of the call, and the table of
// steps with their names and messages.
#include "reload/stepcalls.h"

#include <cstring>

#include "game/addresses.h"
#include "game/datapaths.h"
#include "game/gamememory.h"
#include "reload/timecycle.h"

namespace {

// 1000.0, 0.0, 0.0, 0.0: what the visual-settings loader is handed each time.
constexpr float visualSettingsArguments[4] = {1000.0f, 0.0f, 0.0f, 0.0f};

constexpr char xmlExtension[] = "xml";

// The mode arguments 1 (clouds) and 4 (weather, timecycles) are the values the game's own code
// passes when it loads these files itself: the function of signature 1 tests its argument against
// 1, and the caller found by signature 2 tests its mode against 4 before it calls the water-tune
// loader. Another value would send the loaders down a path the plugin knows nothing of.

CallAnswer truthAnswer(std::uint8_t answer) {
    return answer != 0 ? CallAnswer::ran : CallAnswer::loaderFailed;
}

// The path the game reads for file `i` of the call: its read path, or the text its buffer or
// argument holds between passes.
const char* readPathOf(const StepCall& call, std::size_t i, const char* usual) {
    const char* path = i < call.files.count ? call.files.files[i].readPath : nullptr;
    return path != nullptr ? path : usual;
}

// A game buffer pointed at a file's read path for the length of one call. It is written only when
// the path differs from the buffer's usual text, and the usual text goes back once the call
// returned, so between passes every buffer holds what the redirection wrote.
struct BufferPointing {
    char* buffer;
    const char* usual;
    bool pointed;
};

BufferPointing pointBuffer(char* buffer, const char* readPath, const char* usual) {
    const bool pointed =
        buffer != nullptr && readPath != usual && std::strcmp(readPath, usual) != 0;
    if (pointed) {
        writePathText(buffer, readPath);
    }
    return {buffer, usual, pointed};
}

void restoreBuffer(const BufferPointing& pointing) {
    if (pointing.pointed) {
        writePathText(pointing.buffer, pointing.usual);
    }
}

CallAnswer callVisualSettings(const StepCall& call) {
    // The game reads the block as one 16-byte vector with an aligned load, which faults on an
    // address that is not a multiple of 16.
    alignas(16) float arguments[4];
    std::memcpy(arguments, visualSettingsArguments, sizeof arguments);
    const BufferPointing pointing =
        pointBuffer(gameAddresses.visualSettingsPath, readPathOf(call, 0, visualSettingsFile),
                    visualSettingsFile);
    const std::uint8_t answer =
        gameAddresses.visualSettingsLoad(gameAddresses.visualSettingsObject, arguments);
    restoreBuffer(pointing);
    return truthAnswer(answer);
}

CallAnswer callWaterTune(const StepCall& call) {
    const BufferPointing pointing =
        pointBuffer(gameAddresses.waterTunePath, readPathOf(call, 0, waterTuneFile), waterTuneFile);
    const std::uint8_t answer = gameAddresses.waterTuneLoad();
    restoreBuffer(pointing);
    return truthAnswer(answer);
}

void callClouds(const StepCall& call) {
    const BufferPointing pointing =
        pointBuffer(gameAddresses.cloudsPath, readPathOf(call, 0, cloudsFile), cloudsFile);
    gameAddresses.cloudsLoad(1);
    restoreBuffer(pointing);
}

void callVfxLightning(const StepCall& call) {
    gameAddresses.vfxLightningLoad(*gameAddresses.vfxLightningObjectRef,
                                   readPathOf(call, 0, vfxLightningFile), xmlExtension,
                                   gameAddresses.vfxLightningContext, 0);
}

CallAnswer callWeather(const StepCall& call) {
    // Without its data-file entry the game's weather path still names the game's own file, so a
    // reload would not read the plugin's copy: report that instead of a success.
    if (gameAddresses.weatherPath == nullptr) {
        return CallAnswer::noGameTarget;
    }
    const BufferPointing pointing =
        pointBuffer(gameAddresses.weatherPath, readPathOf(call, 0, weatherFile), weatherFile);
    gameAddresses.weatherLoad(gameAddresses.weatherObject, 4);
    restoreBuffer(pointing);
    return CallAnswer::ran;
}

void callTimecycles(const StepCall& call) {
    // Reading the game's own files means leaving the records as they are.
    const char* readPaths[timecycleFileCount] = {};
    if (call.pass.mode == ReloadMode::pluginFiles) {
        for (std::size_t i = 0; i < call.files.count && i < timecycleFileCount; ++i) {
            readPaths[i] = call.files.files[i].readPath;
        }
    }
    reloadTimecycleRecords(readPaths);
}

CallAnswer callCloudKeyframes(const StepCall& call) {
    return truthAnswer(gameAddresses.cloudKeyframesLoad(
        gameAddresses.cloudKeyframesObject, readPathOf(call, 0, cloudKeyframesFile), 0));
}

void callLensFlares(const StepCall& call) {
    BufferPointing pointings[3];
    for (std::size_t i = 0; i < 3; ++i) {
        pointings[i] = pointBuffer(gameAddresses.lensFlarePaths[i],
                                   readPathOf(call, i, lensFlareFiles[i]), lensFlareFiles[i]);
    }
    gameAddresses.lensFlareLoad(gameAddresses.lensFlareObject);
    for (const BufferPointing& pointing : pointings) {
        restoreBuffer(pointing);
    }
}

// The longest read path a step's buffer, record or argument takes, zero excluded: the rooms the
// game offers. The arguments take any length.
std::size_t longestReadPath(std::size_t step) {
    switch (step) {
    case visualSettingsStep:
        return visualSettingsPathRoom - 1;
    case waterTuneStep:
        return waterTunePathRoom - 1;
    case cloudsStep:
        return cloudsPathRoom - 1;
    case weatherStep:
        return weatherPathRoom - 1;
    case timecycleStep:
        return timecyclePathField;
    case lensFlareStep:
        return lensFlarePathRoom - 1;
    default:
        return SIZE_MAX;
    }
}

} // namespace

const ReloadStep reloadSteps[reloadStepCount] = {
    {"visualsettings.dat", "~g~Successfully~w~ reloaded visualsettings.dat",
     FallibleCall{callVisualSettings,
                  "~r~Error:~w~ An unknown error occurred while reloading visualsettings.dat"}},
    {"watertune.xml", "~g~Successfully~w~ reloaded watertune.xml",
     FallibleCall{callWaterTune,
                  "~r~Error:~w~ An unknown error occurred while reloading watertune.xml"}},
    {"clouds.xml", "~g~Successfully~w~ reloaded clouds.xml", SureCall{callClouds}},
    {"vfxlightningsettings.xml", "~g~Successfully~w~ reloaded vfxlightningsettings.xml",
     SureCall{callVfxLightning}},
    {"weather.xml", "~g~Successfully~w~ reloaded weather.xml",
     FallibleCall{callWeather,
                  "~r~Error:~w~ An unknown error occurred while reloading weather.xml"}},
    {"timecycles", "~g~Successfully~w~ reloaded timecycles", SureCall{callTimecycles}},
    {"CloudKeyframes.xml", "~g~Successfully~w~ reloaded CloudKeyframes.xml",
     FallibleCall{callCloudKeyframes,
                  "~r~Error:~w~ An unknown error occurred while reloading CloudKeyframes.xml"}},
    {"lensflare data", "~g~Successfully~w~ reloaded lensflare data", SureCall{callLensFlares}},
};

StepCallResult ReloadStep::callGame(const StepCall& stepCall) const {
    if (const SureCall* sure = std::get_if<SureCall>(&call)) {
        sure->call(stepCall);
        return {StepOutcome::ranOk, successMessage.text()};
    }
    const FallibleCall& fallible = std::get<FallibleCall>(call);
    switch (fallible.call(stepCall)) {
    case CallAnswer::ran:
        break;
    case CallAnswer::loaderFailed:
        return {StepOutcome::loaderFailed, fallible.failureMessage.text()};
    case CallAnswer::noGameTarget:
        return {StepOutcome::noGameTarget, fallible.failureMessage.text()};
    }
    return {StepOutcome::ranOk, successMessage.text()};
}

void dropOversizedReadPaths(StepHandOver& step) {
    const std::size_t longest = longestReadPath(step.step);
    for (std::size_t i = 0; i < step.count; ++i) {
        const char*& path = step.files[i].readPath;
        if (path != nullptr && std::strlen(path) > longest) {
            path = nullptr;
        }
    }
}
