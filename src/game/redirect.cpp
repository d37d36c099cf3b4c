#include "game/redirect.h"

#include <array>
#include <cstring>

#include "game/addresses.h"
#include "game/datapaths.h"
#include "game/gamememory.h"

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

} // namespace

GamePathTexts keepGameTexts(const GameAddresses& addresses) {
    GamePathTexts texts;
    const std::array<Redirection, redirectedBufferCount> redirections = redirectionsOf(addresses);
    for (std::size_t i = 0; i < redirectedBufferCount; ++i) {
        char* const buffer = redirections[i].buffer;
        const char* const text = redirections[i].text;
        texts.buffers[i] = buffer;
        texts.pluginTexts[i] = text;
        if (buffer == nullptr) {
            continue;
        }
        // Exactly the bytes the plugin's text and its zero cover: what lies behind them is never
        // written, so putting these back gives the game's whole text again.
        const std::size_t written = std::strlen(text) + 1;
        if (std::strncmp(buffer, text, written) != 0) {
            texts.gameBytes[i].assign(buffer, written);
        }
    }
    return texts;
}

void redirectDataPaths(const GameAddresses& addresses) {
    for (const Redirection& redirection : redirectionsOf(addresses)) {
        if (redirection.buffer != nullptr) {
            writePathText(redirection.buffer, redirection.text);
        }
    }
}

void restoreGamePaths(const GamePathTexts& texts) {
    for (std::size_t i = 0; i < redirectedBufferCount; ++i) {
        if (texts.buffers[i] != nullptr && !texts.gameBytes[i].empty()) {
            std::memcpy(texts.buffers[i], texts.gameBytes[i].data(), texts.gameBytes[i].size());
        }
    }
}

bool gamePathKnown(const GamePathTexts& texts, const char* pluginText) {
    for (std::size_t i = 0; i < redirectedBufferCount; ++i) {
        if (texts.pluginTexts[i] != nullptr && std::strcmp(texts.pluginTexts[i], pluginText) == 0) {
            return texts.buffers[i] == nullptr || !texts.gameBytes[i].empty();
        }
    }
    return true;
}
