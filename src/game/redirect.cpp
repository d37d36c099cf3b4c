#include "game/redirect.h"

#include <cstring>

#include "game/addresses.h"
#include "game/datapaths.h"
#include "game/gamememory.h"

GamePathTexts gamePathTexts;

namespace {

void keepGameTexts(const GameAddresses& addresses, GamePathTexts& kept) {
    char* const buffers[redirectedBufferCount] = {
        addresses.visualSettingsPath, addresses.waterTunePath,     addresses.cloudsPath,
        addresses.lensFlarePaths[0],  addresses.lensFlarePaths[1], addresses.lensFlarePaths[2],
        addresses.weatherPath,
    };
    const char* const texts[redirectedBufferCount] = {
        visualSettingsFile, waterTuneFile,     cloudsFile,  lensFlareFiles[0],
        lensFlareFiles[1],  lensFlareFiles[2], weatherFile,
    };
    for (std::size_t i = 0; i < redirectedBufferCount; ++i) {
        kept.buffers[i] = buffers[i];
        kept.pluginTexts[i] = texts[i];
        kept.gameBytes[i].clear();
        if (buffers[i] == nullptr) {
            continue;
        }
        // Exactly the bytes the plugin's text and its zero cover: what lies behind them is never
        // written, so putting these back gives the game's whole text again.
        const std::size_t written = std::strlen(texts[i]) + 1;
        if (std::strncmp(buffers[i], texts[i], written) != 0) {
            kept.gameBytes[i].assign(buffers[i], written);
        }
    }
    kept.kept = true;
}

} // namespace

void redirectDataPaths(const GameAddresses& addresses, GamePathTexts& kept) {
    if (!kept.kept) {
        keepGameTexts(addresses, kept);
    }
    redirectDataPaths(addresses);
}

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
    redirectDataPaths(gameAddresses, gamePathTexts);
}

void restoreGamePaths(const GamePathTexts& kept) {
    for (std::size_t i = 0; i < redirectedBufferCount; ++i) {
        if (kept.buffers[i] != nullptr && !kept.gameBytes[i].empty()) {
            std::memcpy(kept.buffers[i], kept.gameBytes[i].data(), kept.gameBytes[i].size());
        }
    }
}

bool gamePathKnown(const GamePathTexts& kept, const char* pluginText) {
    for (std::size_t i = 0; i < redirectedBufferCount; ++i) {
        if (kept.pluginTexts[i] != nullptr && std::strcmp(kept.pluginTexts[i], pluginText) == 0) {
            return kept.buffers[i] == nullptr || !kept.gameBytes[i].empty();
        }
    }
    return true;
}
