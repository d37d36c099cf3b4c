#include "game/redirect.h"

#include "game/addresses.h"
#include "game/datapaths.h"
#include "game/gamememory.h"

void redirectDataPaths() {
    const struct {
        char* buffer;
        const char* text;
    } redirections[] = {
        {gameAddresses.visualSettingsPath, visualSettingsFile},
        {gameAddresses.waterTunePath, waterTuneFile},
        {gameAddresses.cloudsPath, cloudsFile},
        {gameAddresses.lensFlarePaths[0], lensFlareFiles[0]},
        {gameAddresses.lensFlarePaths[1], lensFlareFiles[1]},
        {gameAddresses.lensFlarePaths[2], lensFlareFiles[2]},
        {gameAddresses.weatherPath, weatherFile},
    };
    for (const auto& redirection : redirections) {
        if (redirection.buffer != nullptr) {
            writePathText(redirection.buffer, redirection.text);
        }
    }
}
