#include "reload/timecycle.h"

#include "game/addresses.h"
#include "game/gamememory.h"
#include "reload/modfiles.h"
#include "reload/notify.h"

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

void reloadTimecycles() {
    std::uint8_t* const table = gameAddresses.timecycleFiles;
    bool redirected[timecycleFileCount] = {};
    std::int32_t found = 0;
    for (std::size_t i = 0; i < timecycleFileCount; ++i) {
        if (modFileExists(pluginTimecyclePaths[i])) {
            ++found;
            redirected[i] = true;
            writeTimecyclePath(table + i * timecycleFileEntrySize, pluginTimecyclePaths[i]);
        }
    }
    if (found <= 0) {
        return;
    }
    gameAddresses.timecycleReload(gameAddresses.timecycleObject, 4);
    // Exactly the records pointed at the plugin get the game's path back, so a file deleted or
    // created during the reload can neither leave a stale plugin path nor touch another record.
    for (std::size_t i = 0; i < timecycleFileCount; ++i) {
        if (redirected[i]) {
            writeTimecyclePath(table + i * timecycleFileEntrySize, gameTimecyclePaths[i]);
        }
    }
    showNotification("~g~Successfully~w~ reloaded timecycles");
}
