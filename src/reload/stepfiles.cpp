#include "reload/stepfiles.h"

#include "game/datapaths.h"

const char* const gameTimecyclePaths[timecycleFileCount] = {
    "common:/data/timecycle/w_extrasunny.xml", "common:/data/timecycle/w_clear.xml",
    "common:/data/timecycle/w_clouds.xml",     "common:/data/timecycle/w_smog.xml",
    "common:/data/timecycle/w_foggy.xml",      "common:/data/timecycle/w_overcast.xml",
    "common:/data/timecycle/w_rain.xml",       "common:/data/timecycle/w_thunder.xml",
    "common:/data/timecycle/w_clearing.xml",   "common:/data/timecycle/w_neutral.xml",
    "common:/data/timecycle/w_snow.xml",       "common:/data/timecycle/w_blizzard.xml",
    "common:/data/timecycle/w_snowlight.xml",  "common:/data/timecycle/w_xmas.xml",
    "common:/data/timecycle/w_halloween.xml",
};

const char* const pluginTimecyclePaths[timecycleFileCount] = {
    "Glowmender/timecycle/w_extrasunny.xml", "Glowmender/timecycle/w_clear.xml",
    "Glowmender/timecycle/w_clouds.xml",     "Glowmender/timecycle/w_smog.xml",
    "Glowmender/timecycle/w_foggy.xml",      "Glowmender/timecycle/w_overcast.xml",
    "Glowmender/timecycle/w_rain.xml",       "Glowmender/timecycle/w_thunder.xml",
    "Glowmender/timecycle/w_clearing.xml",   "Glowmender/timecycle/w_neutral.xml",
    "Glowmender/timecycle/w_snow.xml",       "Glowmender/timecycle/w_blizzard.xml",
    "Glowmender/timecycle/w_snowlight.xml",  "Glowmender/timecycle/w_xmas.xml",
    "Glowmender/timecycle/w_halloween.xml",
};

// In the pass's order; each step's files are a run of these.
const StepFile passFiles[passFileCount] = {
    {visualSettingsFile, "visualsettings.dat", 0, false},
    {waterTuneFile, "watertune.xml", 1, true},
    {cloudsFile, "clouds.xml", 2, true},
    {vfxLightningFile, "vfxlightningsettings.xml", 3, true},
    {weatherFile, "weather.xml", 4, true},
    {pluginTimecyclePaths[0], "timecycle\\w_extrasunny.xml", 5, true},
    {pluginTimecyclePaths[1], "timecycle\\w_clear.xml", 6, true},
    {pluginTimecyclePaths[2], "timecycle\\w_clouds.xml", 7, true},
    {pluginTimecyclePaths[3], "timecycle\\w_smog.xml", 8, true},
    {pluginTimecyclePaths[4], "timecycle\\w_foggy.xml", 9, true},
    {pluginTimecyclePaths[5], "timecycle\\w_overcast.xml", 10, true},
    {pluginTimecyclePaths[6], "timecycle\\w_rain.xml", 11, true},
    {pluginTimecyclePaths[7], "timecycle\\w_thunder.xml", 12, true},
    {pluginTimecyclePaths[8], "timecycle\\w_clearing.xml", 13, true},
    {pluginTimecyclePaths[9], "timecycle\\w_neutral.xml", 14, true},
    {pluginTimecyclePaths[10], "timecycle\\w_snow.xml", 15, true},
    {pluginTimecyclePaths[11], "timecycle\\w_blizzard.xml", 16, true},
    {pluginTimecyclePaths[12], "timecycle\\w_snowlight.xml", 17, true},
    {pluginTimecyclePaths[13], "timecycle\\w_xmas.xml", 18, true},
    {pluginTimecyclePaths[14], "timecycle\\w_halloween.xml", 19, true},
    {cloudKeyframesFile, "cloudkeyframes.xml", 20, true},
    {lensFlareFiles[0], "lensflare_m.xml", 21, true},
    {lensFlareFiles[1], "lensflare_f.xml", 22, true},
    {lensFlareFiles[2], "lensflare_t.xml", 23, true},
};

const char* const passFilePaths[passFileCount] = {
    passFiles[0].path,  passFiles[1].path,  passFiles[2].path,  passFiles[3].path,
    passFiles[4].path,  passFiles[5].path,  passFiles[6].path,  passFiles[7].path,
    passFiles[8].path,  passFiles[9].path,  passFiles[10].path, passFiles[11].path,
    passFiles[12].path, passFiles[13].path, passFiles[14].path, passFiles[15].path,
    passFiles[16].path, passFiles[17].path, passFiles[18].path, passFiles[19].path,
    passFiles[20].path, passFiles[21].path, passFiles[22].path, passFiles[23].path,
};

const StepFileList reloadStepFiles[reloadStepCount] = {
    {passFiles + 0, 1, StepFileRule::one},  {passFiles + 1, 1, StepFileRule::one},
    {passFiles + 2, 1, StepFileRule::one},  {passFiles + 3, 1, StepFileRule::one},
    {passFiles + 4, 1, StepFileRule::one},  {passFiles + 5, timecycleFileCount, StepFileRule::each},
    {passFiles + 20, 1, StepFileRule::one}, {passFiles + 21, 3, StepFileRule::allInOrder},
};

std::size_t stepOfFile(std::size_t file) {
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        const StepFileList& files = reloadStepFiles[step];
        if (file < static_cast<std::size_t>(files.files - passFiles) + files.count) {
            return step;
        }
    }
    return reloadStepCount;
}

std::span<const char* const> stepFilePaths(std::size_t step) {
    const StepFileList& files = reloadStepFiles[step];
    return {passFilePaths + (files.files - passFiles), files.count};
}
