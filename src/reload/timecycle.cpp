#include "reload/timecycle.h"

#include "game/addresses.h"
#include "game/gamememory.h"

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

void reloadTimecycleRecords(const bool redirect[timecycleFileCount]) {
    std::uint8_t* const table = gameAddresses.timecycleFiles;
    for (std::size_t i = 0; i < timecycleFileCount; ++i) {
        if (redirect[i]) {
            writeTimecyclePath(table + i * timecycleFileEntrySize, pluginTimecyclePaths[i]);
        }
    }
    gameAddresses.timecycleReload(gameAddresses.timecycleObject, 4);
    for (std::size_t i = 0; i < timecycleFileCount; ++i) {
        if (redirect[i]) {
            writeTimecyclePath(table + i * timecycleFileEntrySize, gameTimecyclePaths[i]);
        }
    }
}
