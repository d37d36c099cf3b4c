#include "reload/reload.h"

#include <cstring>

#include "game/addresses.h"
#include "game/datapaths.h"
#include "reload/modfiles.h"
#include "reload/notify.h"
#include "reload/timecycle.h"

namespace {

// 1000.0, 0.0, 0.0, 0.0: what the visual-settings loader is handed each time.
constexpr float visualSettingsArguments[4] = {1000.0f, 0.0f, 0.0f, 0.0f};

constexpr char xmlExtension[] = "xml";

void reloadVisualSettings() {
    if (!modFileExists(visualSettingsFile)) {
        return;
    }
    alignas(16) float arguments[4];
    std::memcpy(arguments, visualSettingsArguments, sizeof arguments);
    if (gameAddresses.visualSettingsLoad(gameAddresses.visualSettingsObject, arguments) != 0) {
        showNotification("~g~Successfully~w~ reloaded visualsettings.dat");
    } else {
        showNotification(
            "~r~Error:~w~ An unknown error occurred while reloading visualsettings.dat");
    }
}

void reloadWaterTune() {
    if (!modFileExists(waterTuneFile)) {
        return;
    }
    if (gameAddresses.waterTuneLoad() != 0) {
        showNotification("~g~Successfully~w~ reloaded watertune.xml");
    } else {
        showNotification("~r~Error:~w~ An unknown error occurred while reloading watertune.xml");
    }
}

void reloadClouds() {
    if (!modFileExists(cloudsFile)) {
        return;
    }
    gameAddresses.cloudsLoad(1);
    showNotification("~g~Successfully~w~ reloaded clouds.xml");
}

void reloadVfxLightning() {
    if (!modFileExists(vfxLightningFile)) {
        return;
    }
    gameAddresses.vfxLightningLoad(*gameAddresses.vfxLightningObjectRef, vfxLightningFile,
                                   xmlExtension, gameAddresses.vfxLightningContext, 0);
    showNotification("~g~Successfully~w~ reloaded vfxlightningsettings.xml");
}

void reloadWeather() {
    if (!modFileExists(weatherFile)) {
        return;
    }
    // Without its data-file entry the game's weather path still names the game's own file, so a
    // reload would not read the plugin's copy: report that instead of a success.
    if (gameAddresses.weatherPath == nullptr) {
        showNotification("~r~Error:~w~ An unknown error occurred while reloading weather.xml");
        return;
    }
    gameAddresses.weatherLoad(gameAddresses.weatherObject, 4);
    showNotification("~g~Successfully~w~ reloaded weather.xml");
}

void reloadCloudKeyframes() {
    if (!modFileExists(cloudKeyframesFile)) {
        return;
    }
    if (gameAddresses.cloudKeyframesLoad(gameAddresses.cloudKeyframesObject, cloudKeyframesFile,
                                         0) != 0) {
        showNotification("~g~Successfully~w~ reloaded CloudKeyframes.xml");
    } else {
        showNotification(
            "~r~Error:~w~ An unknown error occurred while reloading CloudKeyframes.xml");
    }
}

void reloadLensFlares() {
    // Tested in order, and only as long as the earlier ones are present.
    for (const char* file : lensFlareFiles) {
        if (!modFileExists(file)) {
            return;
        }
    }
    gameAddresses.lensFlareLoad(gameAddresses.lensFlareObject);
    showNotification("~g~Successfully~w~ reloaded lensflare data");
}

} // namespace

void runReloadPass() {
    reloadVisualSettings();
    reloadWaterTune();
    reloadClouds();
    reloadVfxLightning();
    reloadWeather();
    reloadTimecycles();
    reloadCloudKeyframes();
    reloadLensFlares();
}
