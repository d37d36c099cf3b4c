#include "reload/timecycle.h"

#include "game/addresses.h"
#include "game/gamememory.h"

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
