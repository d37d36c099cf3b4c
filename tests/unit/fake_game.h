// A game of the test's own behind gameAddresses: its loaders read, at the moment of the call, the
// file their buffer, record or argument names from a MemoryHost's folder, and record one line
// each, so a test sees which bytes the game was handed. Path buffers and the timecycle table are
// arrays here, filled with the game's own texts. One at a time: it takes gameAddresses over for
// its lifetime.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "game/addresses.h"
#include "game/gamememory.h"
#include "memory_host.h"
#include "reload/stepfiles.h"

class FakeGame {
  public:
    explicit FakeGame(MemoryHost& folder) : folder_(folder) {
        current = this;
        saved_ = gameAddresses;
        GameAddresses& a = gameAddresses;
        a = GameAddresses{};
        a.visualSettingsLoad = [](void*, const float*) -> std::uint8_t {
            return current->load("visualSettings", current->visualSettings,
                                 current->visualSettingsAnswer);
        };
        a.waterTuneLoad = []() -> std::uint8_t {
            return current->load("waterTune", current->waterTune, true);
        };
        a.cloudsLoad = [](std::int32_t) { current->load("clouds", current->clouds, true); };
        a.vfxLightningLoad = [](void*, const char* path, const char*, void*, std::uint64_t) {
            current->load("vfxLightning", path, true);
        };
        a.weatherLoad = [](void*, std::int32_t) {
            current->load("weather", current->weather, true);
        };
        a.timecycleReload = [](void*, std::int32_t) { current->timecycles(); };
        a.cloudKeyframesLoad = [](void*, const char* path, std::int32_t) -> std::uint8_t {
            return current->load("cloudKeyframes", path, true);
        };
        a.lensFlareLoad = [](void*) {
            std::string line = "lensFlares";
            for (const char* buffer : current->lensFlares) {
                line += ' ';
                line += current->describe(buffer);
            }
            current->calls.push_back(line);
        };
        a.visualSettingsObject = &objects[0];
        a.timecycleFiles = table;
        a.timecycleObject = &objects[1];
        a.vfxLightningObjectRef = &lightningObject;
        a.vfxLightningContext = &objects[2];
        a.weatherObject = &objects[3];
        a.cloudKeyframesObject = &objects[4];
        a.lensFlareObject = &objects[5];
        a.visualSettingsPath = visualSettings;
        a.waterTunePath = waterTune;
        a.cloudsPath = clouds;
        a.weatherPath = weather;
        for (int i = 0; i < 3; ++i) {
            a.lensFlarePaths[i] = lensFlares[i];
        }
        plant(visualSettings, "platform:/data/visualsettings.dat");
        plant(waterTune, "common:/data/levels/gta5/watertune.xml");
        plant(clouds, "common:/data/levels/gta5/clouds.xml");
        plant(weather, "common:/data/levels/gta5/weather.xml");
        plant(lensFlares[0], "platform:/data/lensflare_m.xml");
        plant(lensFlares[1], "platform:/data/lensflare_f.xml");
        plant(lensFlares[2], "platform:/data/lensflare_t.xml");
        std::memset(table, 0x5A, sizeof table);
        for (std::size_t i = 0; i < timecycleFileCount; ++i) {
            writeTimecyclePath(table + i * timecycleFileEntrySize, gameTimecyclePaths[i]);
        }
    }
    ~FakeGame() {
        gameAddresses = saved_;
        current = nullptr;
    }
    FakeGame(const FakeGame&) = delete;
    FakeGame& operator=(const FakeGame&) = delete;

    // What the loaders answer where their answer counts.
    bool visualSettingsAnswer = true;
    // Every loader call: "clouds Glowmender/clouds.xml=<c/>", a missing file as "=missing".
    std::vector<std::string> calls;

    char visualSettings[64], waterTune[64], clouds[64], weather[168], lensFlares[3][64];
    std::uint8_t table[timecycleFileCount * timecycleFileEntrySize];

    const char* record(std::size_t i) const {
        return reinterpret_cast<const char*>(table + i * timecycleFileEntrySize);
    }

  private:
    static void plant(char* buffer, const char* text) {
        std::memset(buffer, 0x5A, 64);
        std::memcpy(buffer, text, std::strlen(text) + 1);
    }
    std::string describe(const char* path) const {
        const std::string name(path);
        if (!folder_.has(name) || folder_.file(name).held) {
            return name + "=missing";
        }
        return name + "=" + folder_.file(name).bytes;
    }
    std::uint8_t load(const char* loader, const char* path, bool answer) {
        calls.push_back(std::string(loader) + " " + describe(path));
        return answer ? 1 : 0;
    }
    // The records that name anything but the game's own file, as they stand during the reload.
    void timecycles() {
        std::string line = "timecycles";
        for (std::size_t i = 0; i < timecycleFileCount; ++i) {
            if (std::strcmp(record(i), gameTimecyclePaths[i]) != 0) {
                line += ' ';
                line += describe(record(i));
            }
        }
        calls.push_back(line);
    }

    static inline FakeGame* current = nullptr;
    MemoryHost& folder_;
    GameAddresses saved_{};
    std::uint64_t objects[6] = {};
    void* lightningObject = &objects[2];
};
