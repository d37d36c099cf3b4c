// Holding the weather and the hour, with a game of the test's own behind the natives: what each
// key and each save asks of the game, and what the release key gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_game.h"
#include "game_world.h"
#include "game/redirect.h"
#include "memory_host.h"
#include "plugin/holds.h"
#include "reload/copies.h"

namespace {

class HoldsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context_.host = folder_.host();
        redirectDataPaths(gameAddresses);
        game_controls_.minute = 35;
        game_controls_.from = 0x1111;
        game_controls_.to = 0x2222;
        game_controls_.share = 0.25f;
        holds_.game = game_controls_.controls();
        holds_.host = &context_.host;
        holds_.releaseKey = 122;
        startCopies(copies_, folder_.host().folder);
        hooks_ = {copiesHooks(copies_), followWeatherHooks(holds_)};
    }
    void save(StepMask steps, FileMask changed) {
        ReloadPass pass;
        pass.cause = ReloadCause::save;
        pass.steps = steps;
        pass.changed = changed;
        runReload(context_, pass, hooks_);
    }

    MemoryHost folder_;
    FakeGame game_{folder_};
    PassContext context_;
    Copies copies_;
    GameWorld game_controls_;
    Holds holds_;
    std::vector<ReloadHooks> hooks_;
};

TEST_F(HoldsTest, WeatherNamesComeFromTheTimecycleFiles) {
    EXPECT_EQ(weatherOfFile(5), "EXTRASUNNY");
    EXPECT_EQ(weatherOfFile(11), "RAIN");
    EXPECT_EQ(weatherOfFile(19), "HALLOWEEN");
    EXPECT_EQ(weatherOfFile(2), "") << "clouds.xml is no timecycle";
}

TEST_F(HoldsTest, ASaveOfOneWeathersTimecycleShowsItHeldAndOnlyOnceSaysSo) {
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain/>");
    folder_.write("Glowmender/timecycle/w_clear.xml", "<clear/>");
    runReload(context_, ReloadCause::key, allSteps, ReloadMode::pluginFiles, hooks_);
    EXPECT_EQ(game_controls_.calls, std::vector<std::string>{}) << "a key pass switches nothing";

    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain edited/>");
    save(stepBit(timecycleStep), fileBit(11));
    EXPECT_EQ(game_controls_.calls, (std::vector<std::string>{"get state", "persist RAIN"}));
    EXPECT_EQ(folder_.feed.back(), "~b~Showing RAIN~w~ (held; F11 lets go)")
        << "after the pass's own message";
    folder_.feed.clear();
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain again/>");
    save(stepBit(timecycleStep), fileBit(11));
    EXPECT_EQ(game_controls_.calls.back(), "persist RAIN") << "switched again";
    EXPECT_EQ(folder_.feed, std::vector<std::string>{"~g~Successfully~w~ reloaded timecycles"});

    // Two weathers at once: nothing to follow.
    game_controls_.calls.clear();
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain 3/>");
    folder_.write("Glowmender/timecycle/w_clear.xml", "<clear 2/>");
    save(stepBit(timecycleStep), fileBit(11) | fileBit(6));
    EXPECT_EQ(game_controls_.calls, std::vector<std::string>{});

    // Another weather: the state kept at the first hold stays what the release gives back.
    folder_.write("Glowmender/timecycle/w_clear.xml", "<clear 3/>");
    game_controls_.from = 0x9999;
    save(stepBit(timecycleStep), fileBit(6));
    EXPECT_EQ(game_controls_.calls, std::vector<std::string>{"persist CLEAR"});
    releaseHolds(holds_);
    EXPECT_EQ(game_controls_.calls.back(), "set state 4369 8738 0.250000");
    EXPECT_EQ(folder_.feed.back(), "~b~Weather and hour let go~w~");
}

// The pass hands over every timecycle file, since the game reloads the whole table: one that was
// never handed over before has new bytes too, but only the file saved is followed.
TEST_F(HoldsTest, TheFirstSaveOfASessionFollowsTheFileSavedNotTheOthersOfTheTable) {
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain/>");
    folder_.write("Glowmender/timecycle/w_clear.xml", "<clear/>");
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain edited/>");
    save(stepBit(timecycleStep), fileBit(11));
    EXPECT_EQ(game_controls_.calls, (std::vector<std::string>{"get state", "persist RAIN"}));
    EXPECT_EQ(folder_.feed, (std::vector<std::string>{"~g~Successfully~w~ reloaded timecycles",
                                                      "~b~Showing RAIN~w~ (held; F11 lets go)"}));
    // Saved again with the bytes the game holds: nothing new to follow.
    game_controls_.calls.clear();
    folder_.write("Glowmender/timecycle/w_clear.xml", "<clear/>");
    save(stepBit(timecycleStep), fileBit(6));
    EXPECT_EQ(game_controls_.calls, std::vector<std::string>{});
}

TEST_F(HoldsTest, HourKeysStepFromTheHeldHourAndTheReleaseGivesTheClockBack) {
    stepHour(holds_, true);
    stepHour(holds_, true);
    EXPECT_EQ(folder_.feed, (std::vector<std::string>{"~b~15:00~w~ (held; F11 lets go)",
                                                      "~b~16:00~w~ (held; F11 lets go)"}));
    EXPECT_TRUE(game_controls_.paused);
    for (int i = 0; i < 18; ++i) {
        stepHour(holds_, false);
    }
    EXPECT_EQ(folder_.feed.back(), "~b~22:00~w~ (held; F11 lets go)") << "around midnight";
    game_controls_.calls.clear();
    releaseHolds(holds_);
    EXPECT_EQ(game_controls_.calls, (std::vector<std::string>{"run", "clock 14:35:0"}));
    EXPECT_FALSE(game_controls_.paused);
    game_controls_.calls.clear();
    folder_.feed.clear();
    releaseHolds(holds_);
    EXPECT_EQ(game_controls_.calls, std::vector<std::string>{}) << "nothing held: nothing done";
    EXPECT_EQ(folder_.feed, std::vector<std::string>{});
}

TEST_F(HoldsTest, ASaveLoadedLetsGoOfTheHoldsAndGivesNothingBack) {
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain/>");
    save(stepBit(timecycleStep), fileBit(11));
    stepHour(holds_, true);
    game_controls_.calls.clear();
    folder_.feed.clear();
    forgetHolds(holds_);
    EXPECT_EQ(game_controls_.calls, (std::vector<std::string>{"run", "clear persist"}))
        << "no clock set, no weather state set: the save's own stay";
    EXPECT_EQ(folder_.feed, std::vector<std::string>{});
    // Held anew afterwards, the weather and hour kept are those of the loaded save.
    game_controls_.from = 0x7777;
    game_controls_.hour = 9;
    stepHour(holds_, true);
    EXPECT_EQ(folder_.feed.back(), "~b~10:00~w~ (held; F11 lets go)");
    game_controls_.calls.clear();
    forgetHolds(holds_);
    forgetHolds(holds_);
    EXPECT_EQ(game_controls_.calls, std::vector<std::string>{"run"}) << "once, what is held";

    // A day being played stops: the save's clock runs on from its own hour.
    holds_.dayKey = 116;
    playDay(holds_, 0);
    advanceDay(holds_, 1000);
    EXPECT_EQ(game_controls_.calls.back(), "clock 11:0:0") << "an hour on from 10:00";
    game_controls_.calls.clear();
    forgetHolds(holds_);
    advanceDay(holds_, 2000);
    EXPECT_EQ(game_controls_.calls, std::vector<std::string>{"run"});
}

} // namespace
