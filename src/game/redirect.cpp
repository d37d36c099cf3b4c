#include "game/redirect.h"

#include <array>
#include <cstring>

#include "game/addresses.h"
#include "game/datapaths.h"
#include "game/gamememory.h"

GamePathTexts gamePathTexts;

namespace {

// A buffer redirectDataPaths writes, and the plugin text it receives.
struct Redirection {
    char* buffer;
    const char* text;
};

std::array<Redirection, redirectedBufferCount> redirectionsOf(const GameAddresses& addresses) {
    return {{
        {addresses.visualSettingsPath, visualSettingsFile},
        {addresses.waterTunePath, waterTuneFile},
        {addresses.cloudsPath, cloudsFile},
        {addresses.lensFlarePaths[0], lensFlareFiles[0]},
        {addresses.lensFlarePaths[1], lensFlareFiles[1]},
        {addresses.lensFlarePaths[2], lensFlareFiles[2]},
        {addresses.weatherPath, weatherFile},
    }};
}

void keepGameTexts(const GameAddresses& addresses, GamePathTexts& kept) {
    const std::array<Redirection, redirectedBufferCount> redirections = redirectionsOf(addresses);
    for (std::size_t i = 0; i < redirectedBufferCount; ++i) {
        char* const buffer = redirections[i].buffer;
        const char* const text = redirections[i].text;
        kept.buffers[i] = buffer;
        kept.pluginTexts[i] = text;
        kept.gameBytes[i].clear();
        if (buffer == nullptr) {
            continue;
        }
        // Exactly the bytes the plugin's text and its zero cover: what lies behind them is never
        // written, so putting these back gives the game's whole text again.
        const std::size_t written = std::strlen(text) + 1;
        if (std::strncmp(buffer, text, written) != 0) {
            kept.gameBytes[i].assign(buffer, written);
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
    for (const Redirection& redirection : redirectionsOf(addresses)) {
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
