// Last-good copies on an in-memory folder: the game reads a copy of what was checked, the last
// two versions alternate between the two folders, and what is refused, held, unchanged or
// deleted keeps or loses its copy as it should.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_game.h"
#include "game/redirect.h"
#include "memory_host.h"
#include "reload/copies.h"
#include "reload/filecheck.h"

namespace {

class LastGood : public ::testing::Test {
  protected:
    void SetUp() override {
        context_.host = folder_.host();
        redirectDataPaths(gameAddresses);
        startCopies(copies_, folder_.host().folder);
        hooks_ = {fileCheckHooks(check_), copiesHooks(copies_)};
    }
    void key(StepMask steps = allSteps) {
        game_.calls.clear();
        runReload(context_, ReloadCause::key, steps, ReloadMode::pluginFiles, hooks_);
    }

    MemoryHost folder_;
    FakeGame game_{folder_};
    PassContext context_;
    FileCheck check_;
    Copies copies_;
    std::vector<ReloadHooks> hooks_;
};

TEST_F(LastGood, TheGameReadsAHiddenCopyOfTheCheckedBytes) {
    folder_.write("Glowmender/clouds.xml", "<c1/>");
    key(stepBit(cloudsStep));
    EXPECT_EQ(game_.calls, std::vector<std::string>{"clouds Glowmend.1/clouds.xml=<c1/>"});
    EXPECT_TRUE(folder_.file("Glowmend.1/clouds.xml").hidden);
    EXPECT_STREQ(game_.clouds, "Glowmender/clouds.xml") << "the buffer's usual text between passes";
    // The same bytes again: the same copy, nothing written.
    const std::uint64_t writes = folder_.writes;
    key(stepBit(cloudsStep));
    EXPECT_EQ(game_.calls, std::vector<std::string>{"clouds Glowmend.1/clouds.xml=<c1/>"});
    EXPECT_EQ(folder_.writes, writes);
    // New bytes go to the other folder; the earlier version stays where it was.
    folder_.write("Glowmender/clouds.xml", "<c2/>");
    key(stepBit(cloudsStep));
    EXPECT_EQ(game_.calls, std::vector<std::string>{"clouds Glowmend.2/clouds.xml=<c2/>"});
    EXPECT_EQ(folder_.file("Glowmend.1/clouds.xml").bytes, "<c1/>");
    folder_.write("Glowmender/clouds.xml", "<c3/>");
    key(stepBit(cloudsStep));
    EXPECT_EQ(game_.calls, std::vector<std::string>{"clouds Glowmend.1/clouds.xml=<c3/>"})
        << "two versions, no more";
    EXPECT_EQ(folder_.file("Glowmend.2/clouds.xml").bytes, "<c2/>");
}

TEST_F(LastGood, ARefusedOrHeldTimecycleKeepsItsLastGoodVersionInTheOneCall) {
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain/>");
    folder_.write("Glowmender/timecycle/w_clear.xml", "<clear/>");
    key(stepBit(timecycleStep));
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain");
    folder_.write("Glowmender/timecycle/w_clear.xml", "<clear2/>");
    key(stepBit(timecycleStep));
    EXPECT_EQ(game_.calls,
              std::vector<std::string>{"timecycles Glowmend.2/timecycle/w_clear.xml=<clear2/> "
                                       "Glowmend.1/timecycle/w_rain.xml=<rain/>"});
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain edited/>");
    folder_.hold("Glowmender/timecycle/w_rain.xml");
    key(stepBit(timecycleStep));
    EXPECT_EQ(game_.calls,
              std::vector<std::string>{"timecycles Glowmend.2/timecycle/w_clear.xml=<clear2/> "
                                       "Glowmend.1/timecycle/w_rain.xml=<rain/>"})
        << "held: the last good copy, not the game's own";
    EXPECT_STREQ(game_.record(6), gameTimecyclePaths[6]) << "the game's path between passes";
}

TEST_F(LastGood, AFileNeverHandedOverKeepsTheGamesOwnAndADeletedOneLosesItsCopies) {
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain");
    folder_.write("Glowmender/timecycle/w_clear.xml", "<clear/>");
    key(stepBit(timecycleStep));
    EXPECT_EQ(game_.calls,
              std::vector<std::string>{"timecycles Glowmend.1/timecycle/w_clear.xml=<clear/>"});
    folder_.erase("Glowmender/timecycle/w_clear.xml");
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain/>");
    key(stepBit(timecycleStep));
    EXPECT_EQ(game_.calls,
              std::vector<std::string>{"timecycles Glowmend.1/timecycle/w_rain.xml=<rain/>"})
        << "the deleted file's record keeps the game's path";
    EXPECT_FALSE(folder_.has("Glowmend.1/timecycle/w_clear.xml"));
    dropCopies(copies_, folder_.host().folder, fileBit(11));
    EXPECT_FALSE(folder_.has("Glowmend.1/timecycle/w_rain.xml"));
}

TEST_F(LastGood, AnEarlierSessionsCopiesAreNeverUsed) {
    folder_.write("Glowmend.1/clouds.xml", "<stale/>");
    folder_.write("Glowmend.2/timecycle/w_rain.xml", "<stale/>");
    Copies fresh;
    startCopies(fresh, folder_.host().folder);
    EXPECT_FALSE(folder_.has("Glowmend.1/clouds.xml"));
    EXPECT_FALSE(folder_.has("Glowmend.2/timecycle/w_rain.xml"));
}

TEST_F(LastGood, WithoutCopiesTheGameReadsTheFileAsItIsAndSaysSoOnce) {
    folder_.write("Glowmender/clouds.xml", "<c/>");
    MemoryHost& folder = folder_;
    Host host = folder.host();
    host.folder.writeOwn = [](void*, const char*, const std::string&) { return false; };
    context_.host = host;
    key(stepBit(cloudsStep));
    key(stepBit(cloudsStep));
    EXPECT_EQ(game_.calls, std::vector<std::string>{"clouds Glowmender/clouds.xml=<c/>"});
    const auto notes =
        std::count_if(folder_.feed.begin(), folder_.feed.end(),
                      [](const std::string& m) { return m.find("copies") != m.npos; });
    EXPECT_EQ(notes, 1);
}

TEST_F(LastGood, ASaveOfOneLensFlareReadsThatOneAndKeepsTheOthers) {
    for (const char* name : {"m", "f", "t"}) {
        folder_.write(std::string("Glowmender/lensflare_") + name + ".xml",
                      std::string("<") + name + "/>");
    }
    key(stepBit(lensFlareStep));
    folder_.write("Glowmender/lensflare_f.xml", "<f2/>");
    folder_.reads.clear();
    ReloadPass pass;
    pass.cause = ReloadCause::save;
    pass.steps = stepBit(lensFlareStep);
    pass.changed = fileBit(22);
    game_.calls.clear();
    runReload(context_, pass, hooks_);
    EXPECT_EQ(folder_.reads, std::vector<std::string>{"Glowmender/lensflare_f.xml"});
    EXPECT_EQ(game_.calls, std::vector<std::string>{
                               "lensFlares Glowmend.1/lensflare_m.xml=<m/> "
                               "Glowmend.2/lensflare_f.xml=<f2/> Glowmend.1/lensflare_t.xml=<t/>"});
}

// The previous key's passes: the version before the last where a file has one, the last where
// not, and no file read.
TEST_F(LastGood, FlipsBetweenTheLastTwoVersionsReadingNoFile) {
    folder_.write("Glowmender/clouds.xml", "<c1/>");
    folder_.write("Glowmender/watertune.xml", "<w1/>");
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain1/>");
    folder_.write("Glowmender/timecycle/w_clear.xml", "<clear1/>");
    key();
    EXPECT_EQ(stepsWithCopies(copies_, true), 0u) << "one version of each so far";
    folder_.write("Glowmender/clouds.xml", "<c2/>");
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain2/>");
    key();
    const StepMask steps = stepsWithCopies(copies_, true);
    EXPECT_EQ(steps, stepBit(cloudsStep) | stepBit(timecycleStep));
    folder_.write("Glowmender/clouds.xml", "<c3 unsaved/>"); // the modder's file is never read
    folder_.reads.clear();
    game_.calls.clear();
    const ReloadPass previous =
        runReload(context_, ReloadCause::previous, steps, ReloadMode::pluginFiles, hooks_);
    EXPECT_EQ(folder_.reads, std::vector<std::string>{});
    EXPECT_EQ(game_.calls, (std::vector<std::string>{
                               "clouds Glowmend.1/clouds.xml=<c1/>",
                               "timecycles Glowmend.1/timecycle/w_clear.xml=<clear1/> "
                               "Glowmend.1/timecycle/w_rain.xml=<rain1/>",
                           }))
        << "w_clear has one version: its last during the call";
    EXPECT_EQ(previous.runs[waterTuneStep].outcome, StepOutcome::notRun);
    game_.calls.clear();
    runReload(context_, ReloadCause::latest, steps, ReloadMode::pluginFiles, hooks_);
    EXPECT_EQ(game_.calls, (std::vector<std::string>{
                               "clouds Glowmend.2/clouds.xml=<c2/>",
                               "timecycles Glowmend.1/timecycle/w_clear.xml=<clear1/> "
                               "Glowmend.2/timecycle/w_rain.xml=<rain2/>",
                           }));
    // The shape notes of the second versions (<c2> and <rain2> are new names) aside.
    EXPECT_EQ(std::count_if(folder_.feed.begin(), folder_.feed.end(),
                            [](const std::string& m) { return m.rfind("~y~Note:", 0) != 0; }),
              6)
        << "the flips post no message of their own steps";
}

// A pass over the game's own files reloads every file the game may hold the plugin's bytes of:
// handed over, then held or deleted since, or there now.
TEST_F(LastGood, TheGamesOwnFilesForWhatItMayHoldOfThePlugins) {
    folder_.write("Glowmender/clouds.xml", "<c/>");
    folder_.write("Glowmender/watertune.xml", "<w/>");
    folder_.write("Glowmender/weather.xml", "<we/>");
    key();
    folder_.erase("Glowmender/clouds.xml");
    folder_.hold("Glowmender/watertune.xml");
    game_.calls.clear();
    folder_.reads.clear();
    runReload(context_, ReloadCause::compare, allSteps, ReloadMode::gameFiles, hooks_);
    EXPECT_EQ(folder_.reads, std::vector<std::string>{}) << "no plugin file read";
    ASSERT_EQ(game_.calls.size(), 3u) << "the water tune, the clouds and the weather";
    EXPECT_EQ(game_.calls[0].rfind("waterTune ", 0), 0u);
    EXPECT_EQ(game_.calls[1].rfind("clouds ", 0), 0u);
    EXPECT_EQ(game_.calls[2].rfind("weather ", 0), 0u);
}

} // namespace
