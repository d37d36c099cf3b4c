// The reload pass as its hooks see it: which files each step tests, what became of each, each
// step's outcome, and what the pass's cause and mode change, with loaders of the test's own.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/addresses.h"
#include "reload/steps.h"
#include "scratch_folder.h"
#include "simhook.h"

namespace {

std::vector<std::string> feed;
std::vector<std::string> loaders;
std::uint8_t timecycleTable[timecycleFileCount * timecycleFileEntrySize];
char weatherBuffer[64];
void* lightningObject;

void keepFeed(const char* line) {
    if (std::strncmp(line, "feed: ", 6) == 0) {
        feed.emplace_back(line + 6);
    }
}

std::uint8_t visualSettingsLoad(void*, const float*) {
    loaders.emplace_back("visualSettings");
    return 0;
}
std::uint8_t waterTuneLoad() {
    loaders.emplace_back("waterTune");
    return 1;
}
void cloudsLoad(std::int32_t) {
    loaders.emplace_back("clouds");
}
void vfxLightningLoad(void*, const char*, const char*, void*, std::uint64_t) {
    loaders.emplace_back("vfxLightning");
}
void weatherLoad(void*, std::int32_t) {
    loaders.emplace_back("weather");
}
// Which records name the plugin while the game reloads.
void timecycleReload(void*, std::int32_t) {
    std::string line = "timecycles:";
    for (std::size_t i = 0; i < timecycleFileCount; ++i) {
        const char* path =
            reinterpret_cast<const char*>(timecycleTable + i * timecycleFileEntrySize);
        if (std::strncmp(path, "Glowmender/", 11) == 0) {
            line.push_back(' ');
            line.append(std::to_string(i));
        }
    }
    loaders.push_back(line);
}
std::uint8_t cloudKeyframesLoad(void*, const char*, std::int32_t) {
    loaders.emplace_back("cloudKeyframes");
    return 1;
}
void lensFlareLoad(void*) {
    loaders.emplace_back("lensFlare");
}

struct Tested {
    std::size_t step;
    std::string shown;
    FileFate fate;
    std::string bytes; // "-" when none were given
};

struct Seen {
    std::vector<Tested> files;
    std::vector<std::size_t> stepsDone;
    std::vector<std::string> checked;
};

bool refuseClear(void* user, const ReloadPass&, std::size_t, const StepFile& file,
                 const std::string&) {
    static_cast<Seen*>(user)->checked.emplace_back(file.shown);
    return std::strcmp(file.shown, "timecycle\\w_clear.xml") != 0;
}

void recordFile(void* user, const ReloadPass&, std::size_t step, const StepFile& file,
                FileFate fate, const std::string* bytes) {
    static_cast<Seen*>(user)->files.push_back({step, file.shown, fate, bytes ? *bytes : "-"});
}

void recordStep(void* user, const ReloadPass&, std::size_t step) {
    static_cast<Seen*>(user)->stepsDone.push_back(step);
}

class Pass : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.entered());
        saved_ = gameAddresses;
        gameAddresses = GameAddresses{};
        gameAddresses.visualSettingsLoad = visualSettingsLoad;
        gameAddresses.waterTuneLoad = waterTuneLoad;
        gameAddresses.cloudsLoad = cloudsLoad;
        gameAddresses.vfxLightningLoad = vfxLightningLoad;
        gameAddresses.weatherLoad = weatherLoad;
        gameAddresses.timecycleReload = timecycleReload;
        gameAddresses.cloudKeyframesLoad = cloudKeyframesLoad;
        gameAddresses.lensFlareLoad = lensFlareLoad;
        gameAddresses.timecycleFiles = timecycleTable;
        gameAddresses.vfxLightningObjectRef = &lightningObject;
        gameAddresses.weatherPath = weatherBuffer;
        std::memset(timecycleTable, 0, sizeof timecycleTable);
        feed.clear();
        loaders.clear();
        simSetRecorder(keepFeed);
        CreateDirectoryA("Glowmender", nullptr);
        CreateDirectoryA("Glowmender/timecycle", nullptr);
        hooks_.readBytes = true;
        hooks_.checkFile = refuseClear;
        hooks_.checkUser = &seen_;
        hooks_.fileTested = recordFile;
        hooks_.fileUser = &seen_;
        hooks_.stepDone = recordStep;
        hooks_.stepUser = &seen_;
    }
    void TearDown() override {
        simSetRecorder(nullptr);
        gameAddresses = saved_;
    }
    static void write(const char* path, const char* text) {
        std::FILE* file = std::fopen(path, "wb");
        std::fputs(text, file);
        std::fclose(file);
    }
    // The fixture of most cases: some steps with every kind of file fate.
    void mixedFolder() {
        write("Glowmender/visualsettings.dat", "sky 1");
        write("Glowmender/clouds.xml", "<c/>");
        write("Glowmender/watertune.xml", "<w/>");
        write("Glowmender/timecycle/w_clear.xml", "<clear/>");
        write("Glowmender/timecycle/w_rain.xml", "<rain/>");
        write("Glowmender/lensflare_m.xml", "<m/>");
        write("Glowmender/lensflare_t.xml", "<t/>");
        held_ = CreateFileA("Glowmender/watertune.xml", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
        ASSERT_NE(held_, INVALID_HANDLE_VALUE);
    }
    void release() { CloseHandle(held_); }

    ScratchFolder folder_{"steps"};
    GameAddresses saved_{};
    ReloadHooks hooks_;
    Seen seen_;
    HANDLE held_ = INVALID_HANDLE_VALUE;
};

TEST_F(Pass, EveryFileFateAndStepOutcomeOfASavePass) {
    mixedFolder();
    ReloadPass pass;
    pass.cause = ReloadCause::save;
    pass.hooks = &hooks_;
    runReload(pass);
    release();

    const StepOutcome expected[reloadStepCount] = {
        StepOutcome::loaderFailed, StepOutcome::unreadable, StepOutcome::ranOk,
        StepOutcome::absent,       StepOutcome::absent,     StepOutcome::ranOk,
        StepOutcome::absent,       StepOutcome::absent,
    };
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        EXPECT_EQ(pass.runs[step].outcome, expected[step]) << reloadSteps[step].name;
        EXPECT_GE(pass.runs[step].milliseconds, 0.0);
    }
    EXPECT_EQ(loaders, (std::vector<std::string>{"visualSettings", "clouds", "timecycles: 6"}))
        << "the refused timecycle is left out of the redirection";
    EXPECT_EQ(feed, (std::vector<std::string>{
                        "~r~Error:~w~ An unknown error occurred while reloading visualsettings.dat",
                        "~g~Successfully~w~ reloaded clouds.xml",
                        "~g~Successfully~w~ reloaded timecycles",
                    }))
        << "a save pass notes no unreadable file";

    auto fateOf = [&](const std::string& shown) -> const Tested* {
        for (const Tested& file : seen_.files) {
            if (file.shown == shown) {
                return &file;
            }
        }
        return nullptr;
    };
    ASSERT_EQ(seen_.files.size(), 1 + 1 + 1 + 1 + 1 + 15 + 1 + 2u) << "lensflare_t is not tested";
    EXPECT_EQ(fateOf("clouds.xml")->fate, FileFate::handedOver);
    EXPECT_EQ(fateOf("clouds.xml")->bytes, "<c/>");
    EXPECT_EQ(fateOf("visualsettings.dat")->fate, FileFate::handedOver) << "even though it failed";
    EXPECT_EQ(fateOf("watertune.xml")->fate, FileFate::unreadable);
    EXPECT_EQ(fateOf("watertune.xml")->bytes, "-");
    EXPECT_EQ(fateOf("timecycle\\w_clear.xml")->fate, FileFate::refused);
    EXPECT_EQ(fateOf("timecycle\\w_clear.xml")->bytes, "<clear/>");
    EXPECT_EQ(fateOf("timecycle\\w_rain.xml")->fate, FileFate::handedOver);
    EXPECT_EQ(fateOf("timecycle\\w_snow.xml")->fate, FileFate::absent);
    EXPECT_EQ(fateOf("lensflare_m.xml")->fate, FileFate::heldBack);
    EXPECT_EQ(fateOf("lensflare_f.xml")->fate, FileFate::absent);
    EXPECT_EQ(fateOf("lensflare_t.xml"), nullptr);
    EXPECT_EQ(seen_.stepsDone, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Pass, OnlyTheChosenStepsRun) {
    mixedFolder();
    ReloadPass pass;
    pass.cause = ReloadCause::save;
    pass.steps = stepBit(cloudsStep) | stepBit(lensFlareStep);
    pass.hooks = &hooks_;
    runReload(pass);
    release();
    EXPECT_EQ(loaders, (std::vector<std::string>{"clouds"}));
    EXPECT_EQ(seen_.stepsDone, (std::vector<std::size_t>{cloudsStep, lensFlareStep}));
    EXPECT_EQ(pass.runs[visualSettingsStep].outcome, StepOutcome::notRun);
    EXPECT_EQ(seen_.files.size(), 3u);
}

TEST_F(Pass, KeyPassesNoteUnreadableFilesOnce) {
    mixedFolder();
    ReloadPass pass;
    pass.hooks = &hooks_;
    runReload(pass);
    release();
    ASSERT_EQ(feed.size(), 4u);
    EXPECT_EQ(feed[1], "~y~Note:~w~ watertune.xml is in use by another program or cannot be "
                       "read; it was not reloaded");
}

TEST_F(Pass, GameFilesModeRedirectsNothingChecksNothingAndSaysNothing) {
    mixedFolder();
    ReloadPass pass;
    pass.cause = ReloadCause::compare;
    pass.mode = ReloadMode::gameFiles;
    pass.hooks = &hooks_;
    runReload(pass);
    release();
    EXPECT_EQ(feed, std::vector<std::string>{});
    EXPECT_EQ(seen_.checked, std::vector<std::string>{});
    EXPECT_EQ(loaders, (std::vector<std::string>{"visualSettings", "clouds", "timecycles:"}));
}

TEST_F(Pass, WeatherWithoutItsEntryHasNoGameTarget) {
    write("Glowmender/weather.xml", "<weather/>");
    gameAddresses.weatherPath = nullptr;
    ReloadPass pass;
    runReload(pass);
    EXPECT_EQ(pass.runs[weatherStep].outcome, StepOutcome::noGameTarget);
    EXPECT_EQ(loaders, std::vector<std::string>{});
    EXPECT_EQ(feed, std::vector<std::string>{
                        "~r~Error:~w~ An unknown error occurred while reloading weather.xml"});
}

} // namespace
