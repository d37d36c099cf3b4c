#include "game/redirect.h"

#include "game/addresses.h"
#include "game/datapaths.h"
#include "game/gamememory.h"

void redirectDataPaths(const GameAddresses& addresses) {
    const struct {
        char* buffer;
        const char* text;
    } redirections[] = {
        {addresses.visualSettingsPath, visualSettingsFile},
        {addresses.waterTunePath, waterTuneFile},
        {addresses.cloudsPath, cloudsFile},
        {addresses.lensFlarePaths[0], lensFlareFiles[0]},
        {addresses.lensFlarePaths[1], lensFlareFiles[1]},
        {addresses.lensFlarePaths[2], lensFlareFiles[2]},
        {addresses.weatherPath, weatherFile},
    };
    for (const auto& redirection : redirections) {
        if (redirection.buffer != nullptr) {
            writePathText(redirection.buffer, redirection.text);
        }
    }
}

void redirectDataPaths() {
    redirectDataPaths(gameAddresses);
}
