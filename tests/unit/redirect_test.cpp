// Redirection of the game's path buffers, and the game's own texts kept and put back, on
// buffers planted here: longer game texts, whole-buffer comparisons, an earlier copy's leftovers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/addresses.h"
#include "game/datapaths.h"
#include "game/redirect.h"

namespace {

struct PlantedBuffers {
    char visualSettings[64], waterTune[64], clouds[64], lensFlares[3][64], weather[168];
    GameAddresses addresses{};

    PlantedBuffers() {
        plant(visualSettings, "platform:/data/visualsettings.dat");
        plant(waterTune, "common:/data/levels/gta5/watertune.xml");
        plant(clouds, "common:/data/levels/gta5/clouds.xml");
        plant(lensFlares[0], "platform:/data/lensflare_m.xml");
        plant(lensFlares[1], "platform:/data/lensflare_f.xml");
        plant(lensFlares[2], "platform:/data/lensflare_t.xml");
        plant(weather, "COMMON:/DATA/LEVELS/GTA5/Weather.xml", sizeof weather);
        addresses.visualSettingsPath = visualSettings;
        addresses.waterTunePath = waterTune;
        addresses.cloudsPath = clouds;
        for (int i = 0; i < 3; ++i) {
            addresses.lensFlarePaths[i] = lensFlares[i];
        }
        addresses.weatherPath = weather;
    }
    // The text, its zero, then filler that no write may touch.
    static void plant(char* buffer, const char* text, std::size_t size = 64) {
        std::memset(buffer, 0x5A, size);
        std::memcpy(buffer, text, std::strlen(text) + 1);
    }
    std::string bytes() const {
        return std::string(visualSettings, sizeof visualSettings) +
               std::string(waterTune, sizeof waterTune) + std::string(clouds, sizeof clouds) +
               std::string(&lensFlares[0][0], sizeof lensFlares) +
               std::string(weather, sizeof weather);
    }
};

TEST(Redirect, GameTextsComeBackWholeAndTheRedirectionAgain) {
    PlantedBuffers planted;
    const std::string original = planted.bytes();
    const GamePathTexts kept = keepGameTexts(planted.addresses);
    redirectDataPaths(planted.addresses);
    EXPECT_STREQ(planted.clouds, cloudsFile);
    EXPECT_STREQ(planted.weather, weatherFile);
    EXPECT_STREQ(planted.lensFlares[1], lensFlareFiles[1]);
    const std::string redirected = planted.bytes();

    for (int round = 0; round < 2; ++round) {
        restoreGamePaths(kept);
        EXPECT_EQ(planted.bytes(), original) << "round " << round;
        // Pointing them at the plugin again leaves what was kept as it was.
        redirectDataPaths(planted.addresses);
        EXPECT_EQ(planted.bytes(), redirected) << "round " << round;
    }
    for (const char* path : {visualSettingsFile, cloudsFile, weatherFile, vfxLightningFile}) {
        EXPECT_TRUE(gamePathKnown(kept, path)) << path;
    }
}

TEST(Redirect, BuffersAnEarlierCopyRedirectedHaveNoGameTextToShow) {
    PlantedBuffers planted;
    std::memcpy(planted.clouds, cloudsFile, sizeof cloudsFile);
    std::memcpy(planted.weather, weatherFile, sizeof weatherFile);
    planted.addresses.waterTunePath = nullptr; // its signature gave no buffer
    const std::string original = planted.bytes();
    const GamePathTexts kept = keepGameTexts(planted.addresses);
    redirectDataPaths(planted.addresses);
    restoreGamePaths(kept);
    EXPECT_STREQ(planted.clouds, cloudsFile) << "no game text to put back";
    EXPECT_STREQ(planted.weather, weatherFile);
    EXPECT_EQ(planted.bytes(), original);
    EXPECT_FALSE(gamePathKnown(kept, cloudsFile));
    EXPECT_FALSE(gamePathKnown(kept, weatherFile));
    EXPECT_TRUE(gamePathKnown(kept, waterTuneFile)) << "a buffer not redirected";
    EXPECT_TRUE(gamePathKnown(kept, visualSettingsFile));
}

} // namespace
