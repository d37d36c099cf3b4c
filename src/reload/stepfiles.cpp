#include "reload/stepfiles.h"

#include "game/datapaths.h"
#include "reload/timecycle.h"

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

const StepFile visualSettingsFiles[] = {{visualSettingsFile, "visualsettings.dat"}};
const StepFile waterTuneFiles[] = {{waterTuneFile, "watertune.xml"}};
const StepFile cloudsFiles[] = {{cloudsFile, "clouds.xml"}};
const StepFile vfxLightningFiles[] = {{vfxLightningFile, "vfxlightningsettings.xml"}};
const StepFile weatherFiles[] = {{weatherFile, "weather.xml"}};
const StepFile timecycleFiles[timecycleFileCount] = {
    {pluginTimecyclePaths[0], "timecycle\\w_extrasunny.xml"},
    {pluginTimecyclePaths[1], "timecycle\\w_clear.xml"},
    {pluginTimecyclePaths[2], "timecycle\\w_clouds.xml"},
    {pluginTimecyclePaths[3], "timecycle\\w_smog.xml"},
    {pluginTimecyclePaths[4], "timecycle\\w_foggy.xml"},
    {pluginTimecyclePaths[5], "timecycle\\w_overcast.xml"},
    {pluginTimecyclePaths[6], "timecycle\\w_rain.xml"},
    {pluginTimecyclePaths[7], "timecycle\\w_thunder.xml"},
    {pluginTimecyclePaths[8], "timecycle\\w_clearing.xml"},
    {pluginTimecyclePaths[9], "timecycle\\w_neutral.xml"},
    {pluginTimecyclePaths[10], "timecycle\\w_snow.xml"},
    {pluginTimecyclePaths[11], "timecycle\\w_blizzard.xml"},
    {pluginTimecyclePaths[12], "timecycle\\w_snowlight.xml"},
    {pluginTimecyclePaths[13], "timecycle\\w_xmas.xml"},
    {pluginTimecyclePaths[14], "timecycle\\w_halloween.xml"},
};
const StepFile cloudKeyframesFiles[] = {{cloudKeyframesFile, "cloudkeyframes.xml"}};
const StepFile lensFlareStepFiles[] = {
    {lensFlareFiles[0], "lensflare_m.xml"},
    {lensFlareFiles[1], "lensflare_f.xml"},
    {lensFlareFiles[2], "lensflare_t.xml"},
};

const char* const passFilePaths[passFileCount] = {
    visualSettingsFile,
    waterTuneFile,
    cloudsFile,
    vfxLightningFile,
    weatherFile,
    pluginTimecyclePaths[0],
    pluginTimecyclePaths[1],
    pluginTimecyclePaths[2],
    pluginTimecyclePaths[3],
    pluginTimecyclePaths[4],
    pluginTimecyclePaths[5],
    pluginTimecyclePaths[6],
    pluginTimecyclePaths[7],
    pluginTimecyclePaths[8],
    pluginTimecyclePaths[9],
    pluginTimecyclePaths[10],
    pluginTimecyclePaths[11],
    pluginTimecyclePaths[12],
    pluginTimecyclePaths[13],
    pluginTimecyclePaths[14],
    cloudKeyframesFile,
    lensFlareFiles[0],
    lensFlareFiles[1],
    lensFlareFiles[2],
};

const StepFileList reloadStepFiles[reloadStepCount] = {
    {visualSettingsFiles, 1, StepFileRule::one},
    {waterTuneFiles, 1, StepFileRule::one},
    {cloudsFiles, 1, StepFileRule::one},
    {vfxLightningFiles, 1, StepFileRule::one},
    {weatherFiles, 1, StepFileRule::one},
    {timecycleFiles, timecycleFileCount, StepFileRule::each},
    {cloudKeyframesFiles, 1, StepFileRule::one},
    {lensFlareStepFiles, 3, StepFileRule::allInOrder},
};
