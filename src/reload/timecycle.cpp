#include "reload/timecycle.h"

#include "game/addresses.h"
#include "game/gamememory.h"
#include "reload/stepfiles.h"

void reloadTimecycleRecords(const char* const readPaths[timecycleFileCount]) {
    std::uint8_t* const table = gameAddresses.timecycleFiles;
    for (std::size_t i = 0; i < timecycleFileCount; ++i) {
        if (readPaths[i] != nullptr) {
            writeTimecyclePath(table + i * timecycleFileEntrySize, readPaths[i]);
        }
    }
    gameAddresses.timecycleReload(gameAddresses.timecycleObject, 4);
    for (std::size_t i = 0; i < timecycleFileCount; ++i) {
        if (readPaths[i] != nullptr) {
            writeTimecyclePath(table + i * timecycleFileEntrySize, gameTimecyclePaths[i]);
        }
    }
}
