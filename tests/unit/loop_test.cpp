// The script's loop on an in-memory host: keys released one after another, saves, the compare
// key's wait for a save and its limit, the panel's drawing, and the holds' give-back, each frame
// one tick as the game runs it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "fake_game.h"
#include "game_world.h"
#include "memory_host.h"
#include "memory_watch.h"
#include "plugin/loop.h"

namespace {

constexpr std::uint32_t f5 = 116, f6 = 117, f7 = 118, f8 = 119, f9 = 120, f10 = 121, f11 = 122;
constexpr std::uint32_t frameMs = 20;

constexpr char clouds[] = "Glowmender/clouds.xml";
constexpr char rain[] = "Glowmender/timecycle/w_rain.xml";

const std::string gameFiles = "~b~Showing the game's own files~w~ (press F9 to go back)";
const std::string yourFiles = "~b~Showing your files~w~";
const std::string previousSave = "~b~Showing your previous save~w~ (F8: back to the latest)";
const std::string latestSave = "~b~Showing your latest save~w~";
const std::string cloudsReloaded = "~g~Successfully~w~ reloaded clouds.xml";

class Loop : public ::testing::Test {
  protected:
    // The plugin as scriptMain starts it with these settings, once bound.
    void start(const Settings& settings) {
        state_.settings = settings;
        state_.pass.host = folder_.host();
        state_.loop.keys = keys_;
        state_.loop.watch = watch_.watch();
        state_.loop.user = this;
        state_.loop.drawPanel = [](void* user, Panel&, const Problems& problems) {
            static_cast<Loop*>(user)->draws_ += problems.open.empty() ? 0 : 1;
        };
        state_.loop.gameFolder = [](void*) { return std::string("C:\\Games\\GTA V"); };
        state_.holds.game = world_.controls();
        state_.holds.host = &state_.pass.host;
        state_.holds.releaseKey = settings.releaseKey;
        state_.holds.dayKey = settings.dayKey;
        buildHooks(state_);
        tellSettingNotes(state_);
        startLoop(state_);
    }
    // One frame: the clock moves on, then the loop ticks.
    void frame(std::uint32_t ms = frameMs) {
        folder_.now += ms;
        tick(state_);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    // A key released now, as the keyboard callback stores it, and the frame that sees it.
    void press(std::uint32_t key) {
        storeKeyMessage(keys_, key, folder_.now, 0, 1, 1);
        frame();
    }
    // A file saved now, and told by the watch.
    void save(const std::string& path, const std::string& bytes) {
        folder_.write(path, bytes);
        watch_.notice(path);
    }
    // What was posted since the last call.
    std::vector<std::string> feed() {
        std::vector<std::string> posted;
        posted.swap(folder_.feed);
        return posted;
    }
    // The game's loader calls since the last call.
    std::vector<std::string> reads() {
        std::vector<std::string> calls;
        calls.swap(game_.calls);
        return calls;
    }
    // What the clouds loader read since the last call: the plugin's bytes, or "game" for the
    // game's own file.
    std::vector<std::string> cloudsReads() {
        std::vector<std::string> read;
        for (const std::string& call : reads()) {
            if (call.rfind("clouds ", 0) == 0) {
                read.push_back(call.rfind("clouds common:", 0) == 0
                                   ? "game"
                                   : call.substr(call.find('=') + 1));
            }
        }
        return read;
    }

    MemoryHost folder_;
    FakeGame game_{folder_};
    MemoryWatch watch_;
    GameWorld world_;
    KeySlot keys_[keySlotCount] = {};
    PluginState state_;
    int draws_ = 0;
};

Settings compareAndPrevious() {
    Settings settings;
    settings.compareKey = f9;
    settings.previousKey = f8;
    return settings;
}

TEST_F(Loop, ACompareReleaseWaitsForASaveAtMostOneSecondOfAWriterSavingEvery50Ms) {
    Settings settings;
    settings.compareKey = f9;
    settings.reloadOnSave = true;
    folder_.write(clouds, "<c/>");
    start(settings);
    press(f10);
    feed();
    // A writer saving every 50 ms, in frames of 10 ms: the file is never quiet for its window.
    std::uint32_t lastSave = folder_.now;
    int saves = 0;
    const auto writerFrame = [&] {
        if (folder_.now - lastSave >= 50) {
            save(clouds, "<c" + std::to_string(++saves) + "/>");
            lastSave = folder_.now;
        }
        frame(10);
    };
    for (int i = 0; i < 10; ++i) {
        writerFrame();
    }
    // Released while the writer goes on: the flip comes in the first tick a second after the
    // tick that took the release; releases meanwhile change where it goes, not when.
    const auto flipTime = [&](int releases) {
        std::uint32_t asked = 0;
        std::uint32_t flipped = 0;
        for (int frameCount = 0; frameCount < 200 && flipped == 0; ++frameCount) {
            if (frameCount % 40 == 0 && releases-- > 0) {
                storeKeyMessage(keys_, f9, folder_.now, 0, 1, 1);
            }
            writerFrame();
            asked = asked == 0 ? folder_.now : asked;
            flipped = folder_.feed.empty() ? 0 : folder_.now;
        }
        return flipped - asked;
    };
    const int savesBefore = saves;
    EXPECT_EQ(flipTime(1), compareWaitLimitMs);
    EXPECT_GE(saves - savesBefore, 20);
    EXPECT_EQ(feed(), std::vector<std::string>{gameFiles}) << "no save's pass meanwhile";
    EXPECT_EQ(flipTime(3), compareWaitLimitMs) << "back, there and back: 400 ms apart";
    EXPECT_EQ(feed(), (std::vector<std::string>{cloudsReloaded, yourFiles}));
    // The flip's full pass read the writer's last bytes: once it stops, nothing is left to do.
    frames(20);
    EXPECT_EQ(feed(), std::vector<std::string>{});
}

TEST_F(Loop, ThePanelIsNotDrawnOverThePreviousSaveNorOverTheGamesFiles) {
    Settings settings = compareAndPrevious();
    settings.showPanel = true;
    folder_.write(clouds, "<c1/>");
    folder_.write("Glowmender/cloud.xml", "<c/>"); // a name no pass reloads: the panel says so
    start(settings);
    press(f10);
    folder_.write(clouds, "<c2/>");
    press(f10);
    ASSERT_EQ(state_.problems.open.size(), 1u);
    const auto drawnIn = [&](auto keys) {
        draws_ = 0;
        keys();
        frames(3);
        return draws_;
    };
    EXPECT_EQ(drawnIn([] {}), 3);
    EXPECT_EQ(drawnIn([&] { press(f8); }), 0) << "the previous save is shown";
    EXPECT_EQ(drawnIn([&] { press(f8); }), 4) << "the latest again";
    EXPECT_EQ(drawnIn([&] { press(f9); }), 0) << "the game's own files are shown";
    EXPECT_EQ(drawnIn([&] { press(f8); }), 0) << "from them, the previous save";
    EXPECT_EQ(drawnIn([&] { press(f9); }), 0) << "the latest, then the game's files again";
    EXPECT_EQ(drawnIn([&] { press(f9); }), 4);
}

TEST_F(Loop, WithThePreviousKeyAloneItFlipsBetweenTheVersionsTheReloadKeyHandedOver) {
    Settings settings;
    settings.previousKey = f8;
    folder_.write(clouds, "<c1/>");
    start(settings);
    press(f8);
    EXPECT_EQ(feed(), std::vector<std::string>{"~y~Note:~w~ no previous save to show yet"});
    press(f10);
    folder_.write(clouds, "<c2/>");
    press(f10);
    feed();
    reads();
    press(f8);
    press(f8);
    EXPECT_EQ(feed(), (std::vector<std::string>{previousSave, latestSave}));
    EXPECT_EQ(cloudsReads(), (std::vector<std::string>{"<c1/>", "<c2/>"}));
}

// The release key gives back the clock and the weather as they were before the first hold, the
// minute and a weather on its way to the next included.
TEST_F(Loop, TheReleaseKeyGivesBackWhatTheGameShowedBeforeTheFirstHold) {
    Settings settings;
    settings.reloadOnSave = true;
    settings.followWeather = true;
    settings.hourKey = f7;
    settings.hourBackKey = f6;
    settings.releaseKey = f11;
    folder_.write(rain, "<r1/>");
    start(settings);
    save(rain, "<r2/>");
    frames(20);
    EXPECT_EQ(world_.persisted, "RAIN");
    world_.from = world_.to = 0xAA; // the game shows the rain now
    world_.share = 0;
    press(f7);
    press(f7);
    press(f6);
    EXPECT_EQ(feed(), (std::vector<std::string>{"~g~Successfully~w~ reloaded timecycles",
                                                "~b~Showing RAIN~w~ (held; F11 lets go)",
                                                "~b~15:00~w~ (held; F11 lets go)",
                                                "~b~16:00~w~ (held; F11 lets go)",
                                                "~b~15:00~w~ (held; F11 lets go)"}));
    EXPECT_EQ(world_.hour, 15);
    EXPECT_TRUE(world_.paused);

    press(f11);
    EXPECT_EQ(feed(), std::vector<std::string>{"~b~Weather and hour let go~w~"});
    EXPECT_EQ(world_.hour, 14);
    EXPECT_EQ(world_.minute, 37);
    EXPECT_FALSE(world_.paused);
    EXPECT_EQ(world_.persisted, "");
    EXPECT_EQ(world_.from, 0xC1u);
    EXPECT_EQ(world_.to, 0xC2u);
    EXPECT_EQ(world_.share, 0.5f);
    press(f11);
    EXPECT_EQ(feed(), std::vector<std::string>{}) << "nothing held: nothing to give back";
    // Held again: the weather and hour kept are those of now.
    save(rain, "<r3/>");
    frames(20);
    EXPECT_EQ(feed(), (std::vector<std::string>{"~g~Successfully~w~ reloaded timecycles",
                                                "~b~Showing RAIN~w~ (held; F11 lets go)"}));
}

class PlayedDay : public Loop {
  protected:
    // The hold keys, the day key F5, on a clock that reads the test's milliseconds exactly.
    void SetUp() override {
        Settings settings;
        settings.hourKey = f7;
        settings.hourBackKey = f6;
        settings.dayKey = f5;
        settings.releaseKey = f11;
        start(settings);
        state_.pass.host.clock = [](void* user) {
            return static_cast<double>(static_cast<MemoryHost*>(user)->now);
        };
    }
    // The game's clock, "14:37:00", and whether it is held.
    std::string clock() const {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", world_.hour, world_.minute,
                      world_.second);
        return std::string(text) + (world_.paused ? " held" : " running");
    }
    // The clock after each of `count` frames.
    std::vector<std::string> clocks(int count) {
        std::vector<std::string> shown;
        for (int i = 0; i < count; ++i) {
            frame();
            shown.push_back(clock());
        }
        return shown;
    }
};

const std::string playing = "~b~Playing the day~w~ (F5 stops; F11 lets go)";

// One game hour a real second from 14:37, each frame at its own time; the whole day in 24
// seconds, then held where it began, saying nothing after its first message.
TEST_F(PlayedDay, PlaysTheWholeDayFromWhereTheClockIsAndIsHeldWhereItBegan) {
    const std::uint32_t began = folder_.now + frameMs;
    press(f5);
    EXPECT_EQ(feed(), std::vector<std::string>{playing});
    EXPECT_EQ(clock(), "14:37:00 held");
    EXPECT_EQ(clocks(3),
              (std::vector<std::string>{"14:38:12 held", "14:39:24 held", "14:40:36 held"}))
        << "72 game seconds in a frame of 20 ms";
    int frames = 3;
    while (folder_.now - began < dayPlayMs - frameMs) {
        frame();
        ++frames;
        const std::uint32_t seconds =
            (14 * 3600 + 37 * 60 + (folder_.now - began) * 36 / 10) % (24 * 3600);
        ASSERT_EQ(world_.hour * 3600 + world_.minute * 60 + world_.second,
                  static_cast<std::int32_t>(seconds))
            << "at " << folder_.now - began << " ms";
        if (folder_.now - began == 10000) {
            EXPECT_EQ(clock(), "00:37:00 held") << "through midnight";
        }
    }
    EXPECT_EQ(clock(), "14:35:48 held");
    EXPECT_EQ(clocks(3), (std::vector<std::string>(3, "14:37:00 held")))
        << "the day went by: held where it began";
    EXPECT_EQ(frames + 1, 24000 / static_cast<int>(frameMs));
    EXPECT_EQ(feed(), std::vector<std::string>{});
    EXPECT_FALSE(state_.holds.dayPlaying);
}

TEST_F(PlayedDay, AReleaseStopsItWhereItIsAndTheHourKeysStepFromThere) {
    press(f5);
    frames(50); // a second from the release
    EXPECT_EQ(clock(), "15:37:00 held");
    press(f5);
    EXPECT_EQ(clocks(3), (std::vector<std::string>(3, "15:37:00 held")));
    // Again: from where it stands.
    press(f5);
    frames(50);
    EXPECT_EQ(clock(), "16:37:00 held");
    press(f7);
    EXPECT_EQ(clocks(2), (std::vector<std::string>(2, "17:00:00 held")));
    press(f5);
    frames(10);
    EXPECT_EQ(clock(), "17:12:00 held");
    press(f6);
    EXPECT_EQ(clocks(2), (std::vector<std::string>(2, "16:00:00 held")))
        << "back from where the day had got to";
    EXPECT_EQ(feed(), (std::vector<std::string>{playing, playing, "~b~17:00~w~ (held; F11 lets go)",
                                                playing, "~b~16:00~w~ (held; F11 lets go)"}));
    // The release gives back what the game showed before the first hold.
    press(f5);
    frames(20);
    press(f11);
    EXPECT_EQ(clocks(2), (std::vector<std::string>(2, "14:37:00 running")));
    EXPECT_EQ(feed(), (std::vector<std::string>{playing, "~b~Weather and hour let go~w~"}));
}

TEST_F(Loop, FromTheGamesFilesThePreviousKeyRunsEveryStepWithACopy) {
    Settings settings = compareAndPrevious();
    folder_.write(clouds, "<c1/>");
    folder_.write("Glowmender/watertune.xml", "<w1/>");
    start(settings);
    press(f10);
    folder_.write(clouds, "<c2/>");
    press(f10);
    press(f9);
    reads();
    press(f8);
    EXPECT_EQ(reads(), (std::vector<std::string>{"waterTune Glowmend.1/watertune.xml=<w1/>",
                                                 "clouds Glowmend.1/clouds.xml=<c1/>"}))
        << "the water tune, with one version, shows the plugin's again too";
}

TEST_F(Loop, OnlyTheFirstKeyPassThatFindsNothingSaysWhereTheFilesGo) {
    Settings settings;
    settings.showProblems = true;
    start(settings);
    EXPECT_EQ(feed(), std::vector<std::string>{"~b~Glowmender ready:~w~ F10 reloads (0 files)"});
    press(f10);
    press(f10);
    EXPECT_EQ(feed(), std::vector<std::string>{
                          "~y~Note:~w~ no file to reload in C:\\Games\\GTA V\\Glowmender"});
}

TEST_F(Loop, AKeyPassThatFindsAFileSaysNothingOfWhereTheyGo) {
    Settings settings;
    settings.showProblems = true;
    folder_.write(clouds, "<c/>");
    start(settings);
    feed();
    press(f10);
    EXPECT_EQ(feed(), std::vector<std::string>{cloudsReloaded});
}

// Where the settings' notes go: the feed with show_problems, the log with log_reloads, both when
// the file could not be read (which may have switched either on).
struct NoteCase {
    bool showProblems;
    bool logReloads;
    bool unreadable;
    bool posted;
    bool logged;
};

void PrintTo(const NoteCase& note, std::ostream* out) {
    *out << "show_problems " << note.showProblems << ", log_reloads " << note.logReloads
         << (note.unreadable ? ", unreadable" : "");
}

class LoopSettingNotes : public Loop, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(LoopSettingNotes, GoWhereTheSettingsSay) {
    Settings settings;
    settings.showProblems = GetParam().showProblems;
    settings.logReloads = GetParam().logReloads;
    settings.unreadable = GetParam().unreadable;
    settings.notes = {{"~y~Note:~w~ compare_key F99 is not a key; it is off", true},
                      {"~y~Note:~w~ reload_key is given twice; the first is used", false}};
    start(settings);
    std::vector<std::string> posted = feed();
    if (settings.showProblems) {
        ASSERT_FALSE(posted.empty());
        posted.pop_back(); // the ready line
    }
    EXPECT_EQ(posted.size(), GetParam().posted ? 2u : 0u);
    EXPECT_EQ(folder_.log, GetParam().logged
                               ? (std::vector<std::string>{
                                     "WARN Note: compare_key F99 is not a key; it is off\n",
                                     "INFO Note: reload_key is given twice; the first "
                                     "is used\n"})
                               : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Settings, LoopSettingNotes,
                         ::testing::Values(NoteCase{false, false, false, false, false},
                                           NoteCase{true, false, false, true, false},
                                           NoteCase{false, true, false, false, true},
                                           NoteCase{false, false, true, true, true}));

TEST_F(Loop, ThePanelFollowsTheFolderAndTheSettingsNotesGoAfterTenSeconds) {
    Settings settings;
    settings.showPanel = true;
    settings.reloadOnSave = true;
    settings.notes = {{"~y~Note:~w~ reload_key is given twice; the first is used", false}};
    folder_.write(clouds, "<c/>");
    start(settings);
    const auto open = [&] {
        std::vector<std::string> lines;
        for (const Problem& problem : state_.problems.open) {
            lines.push_back(problem.line);
        }
        return lines;
    };
    EXPECT_EQ(open(), std::vector<std::string>{"reload_key is given twice; the first is used"});
    // A name no pass reloads, told by the watch.
    folder_.write("Glowmender/cloud.xml", "<c/>");
    watch_.notice("Glowmender/cloud.xml");
    frames(5);
    EXPECT_EQ(open().size(), 2u);
    EXPECT_EQ(open().back(),
              "Glowmender\\cloud.xml is not a file Glowmender reloads; did you mean clouds.xml?");
    // A file the game reads by itself, deleted.
    folder_.erase(clouds);
    watch_.notice(clouds);
    frames(20);
    EXPECT_EQ(open().size(), 3u);
    EXPECT_EQ(state_.problems.open.back().kind, ProblemKind::deleted);
    // Ten seconds after the ready line the settings' note goes; the others stay.
    while (folder_.now < 1000 + settingNotesMs) {
        frame();
    }
    EXPECT_EQ(open().size(), 2u);
    EXPECT_EQ(state_.problems.open.front().kind, ProblemKind::name);
}

TEST_F(Loop, ThePanelShowsAShapeNoteWhileTheGameHoldsTheVersionItIsAbout) {
    Settings settings;
    settings.checkFiles = true;
    settings.showPanel = true;
    folder_.write("Glowmender/originals/clouds.xml", "<clouds><a>1 2</a></clouds>");
    folder_.write(clouds, "<clouds><a>1</a></clouds>");
    start(settings);
    press(f10);
    ASSERT_EQ(state_.problems.open.size(), 1u);
    EXPECT_EQ(state_.problems.open[0].kind, ProblemKind::shape);
    folder_.write(clouds, "<clouds><a>3 4</a></clouds>");
    press(f10);
    EXPECT_EQ(state_.problems.open.size(), 0u) << "the shape of the game's own again";
}

TEST_F(Loop, ADeletedFileLosesItsCopies) {
    Settings settings;
    settings.previousKey = f8;
    settings.reloadOnSave = true;
    folder_.write(clouds, "<c1/>");
    start(settings);
    press(f10);
    save(clouds, "<c2/>");
    frames(20);
    ASSERT_TRUE(folder_.has("Glowmend.1/clouds.xml") && folder_.has("Glowmend.2/clouds.xml"));
    folder_.erase(clouds);
    watch_.notice(clouds);
    frames(20);
    EXPECT_FALSE(folder_.has("Glowmend.1/clouds.xml") || folder_.has("Glowmend.2/clouds.xml"));
    feed();
    press(f8);
    EXPECT_EQ(feed(), std::vector<std::string>{"~y~Note:~w~ no previous save to show yet"});
}

TEST_F(Loop, ANewNameIsNotedOnceQuietWithoutAPass) {
    Settings settings;
    settings.checkFiles = true;
    settings.reloadOnSave = true;
    start(settings);
    folder_.write("Glowmender/cloud.xml", "<c/>");
    watch_.notice("Glowmender/cloud.xml");
    frames(5);
    EXPECT_EQ(feed(), std::vector<std::string>{}) << "not quiet yet";
    frames(15);
    EXPECT_EQ(feed(), std::vector<std::string>{"~y~Note:~w~ Glowmender\\cloud.xml is not a file "
                                               "Glowmender reloads; did you mean clouds.xml?"});
    EXPECT_EQ(reads(), std::vector<std::string>{});
}

// Too many names at once: the notice of a file made among them is lost with the rest, and the
// once-a-second look covers only files that were there before. Every file and name is looked at
// again, and the reload log says why.
TEST_F(Loop, NoticesLostToABurstOfNamesLookAtEveryFileAgain) {
    Settings settings;
    settings.reloadOnSave = true;
    settings.showPanel = true; // a pass trusts the names the watch kept
    settings.logReloads = true;
    folder_.write(rain, "<r/>");
    start(settings);
    for (int i = 0; i < 3; ++i) {
        folder_.write("Glowmender/unpacked-" + std::to_string(i) + ".txt", "x");
    }
    folder_.write(clouds, "<c/>");
    folder_.write(rain, "<r2/>");
    watch_.lose(WatchedFolder::plugin);
    frames(20);
    EXPECT_EQ(feed(),
              (std::vector<std::string>{cloudsReloaded, "~g~Successfully~w~ reloaded timecycles"}));
    EXPECT_EQ(folder_.log.front(), "INFO Folder watch: more changes at once in Glowmender than it "
                                   "holds; every file looked at again\n");
    EXPECT_EQ(folder_.log.size(), 4u) << "that, and the save pass's entries";
}

// A pass trusts the names where the watch follows the folder, and looks where it does not.
TEST_F(Loop, AFolderWhoseWatchDoesNotReadIsLookedAtByEveryPass) {
    Settings settings;
    settings.showPanel = true;
    watch_.reading[1] = false; // the timecycle folder's watch is lost
    folder_.folders = {"glowmender", "glowmender/timecycle"};
    start(settings);
    folder_.write(rain, "<r/>");   // no notice comes
    folder_.write(clouds, "<c/>"); // nor here, where the watch reads
    press(f10);
    EXPECT_EQ(feed(), std::vector<std::string>{"~g~Successfully~w~ reloaded timecycles"});
}

// Keys and saves one after another, from clouds.xml handed over twice (by the reload key, then
// by a save), so that the previous key has a version to show.
struct KeySequence {
    const char* name;
    std::vector<std::string> actions; // "F8", "F9", "F10", "save" (clouds.xml anew), "quiet"
    std::vector<std::string> feed;
    std::vector<std::string> cloudsRead;
    bool gameFilesShownAfter;
};

void PrintTo(const KeySequence& sequence, std::ostream* out) {
    *out << sequence.name;
}

class LoopKeys : public Loop, public ::testing::WithParamInterface<KeySequence> {};

TEST_P(LoopKeys, EachAfterTheOther) {
    Settings settings = compareAndPrevious();
    settings.reloadOnSave = true;
    folder_.write(clouds, "<c1/>");
    start(settings);
    press(f10);
    save(clouds, "<c2/>");
    frames(20);
    ASSERT_EQ(feed(), (std::vector<std::string>{cloudsReloaded, cloudsReloaded}));
    reads();
    int version = 2;
    for (const std::string& action : GetParam().actions) {
        if (action == "save") {
            save(clouds, "<c" + std::to_string(++version) + "/>");
        } else if (action == "quiet") {
            frames(20);
        } else {
            press(action == "F8" ? f8 : action == "F9" ? f9 : f10);
        }
    }
    frames(20);
    EXPECT_EQ(feed(), GetParam().feed);
    EXPECT_EQ(cloudsReads(), GetParam().cloudsRead);
    EXPECT_EQ(state_.compare.gameFilesShown, GetParam().gameFilesShownAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, LoopKeys,
    ::testing::Values(
        KeySequence{"CompareThenPrevious",
                    {"F9", "F8", "F9"},
                    {gameFiles, previousSave, latestSave, gameFiles},
                    {"game", "<c1/>", "<c2/>", "game"},
                    true},
        KeySequence{"PreviousThenCompare",
                    {"F8", "F9", "F9"},
                    {previousSave, latestSave, gameFiles, cloudsReloaded, yourFiles},
                    {"<c1/>", "<c2/>", "game", "<c2/>"},
                    false},
        KeySequence{
            "PreviousTwice", {"F8", "F8"}, {previousSave, latestSave}, {"<c1/>", "<c2/>"}, false},
        KeySequence{"CompareThenReload",
                    {"F9", "F10"},
                    {gameFiles, cloudsReloaded, yourFiles},
                    {"game", "<c2/>"},
                    false},
        KeySequence{"PreviousThenReload",
                    {"F8", "F10"},
                    {previousSave, latestSave, cloudsReloaded},
                    {"<c1/>", "<c2/>", "<c2/>"},
                    false},
        KeySequence{"CompareThenSave",
                    {"F9", "save"},
                    {gameFiles, cloudsReloaded, yourFiles},
                    {"game", "<c3/>"},
                    false},
        KeySequence{"PreviousThenSave",
                    {"F8", "save"},
                    {previousSave, latestSave, cloudsReloaded},
                    {"<c1/>", "<c2/>", "<c3/>"},
                    false},
        // A release while a save waits for its quiet window: the save's pass comes first.
        KeySequence{"CompareDuringAPendingSave",
                    {"save", "F9"},
                    {cloudsReloaded, gameFiles},
                    {"<c3/>", "game"},
                    true},
        KeySequence{"CompareTwiceDuringAPendingSave",
                    {"save", "F9", "F9"},
                    {cloudsReloaded},
                    {"<c3/>"},
                    false},
        KeySequence{"CompareBackDuringAPendingSave",
                    {"F9", "save", "F9"},
                    {gameFiles, cloudsReloaded, yourFiles},
                    {"game", "<c3/>"},
                    false},
        KeySequence{"PreviousDuringAPendingSave",
                    {"save", "F8"},
                    {previousSave, latestSave, cloudsReloaded},
                    {"<c1/>", "<c2/>", "<c3/>"},
                    false},
        KeySequence{"PreviousWhileACompareWaits",
                    {"save", "F9", "F8"},
                    {previousSave, latestSave, cloudsReloaded, gameFiles},
                    {"<c1/>", "<c2/>", "<c3/>", "game"},
                    true},
        KeySequence{"CompareBackWaitsAndThePreviousKeyComesFirst",
                    {"F9", "save", "F9", "F8"},
                    {gameFiles, previousSave, latestSave, cloudsReloaded},
                    {"game", "<c1/>", "<c2/>", "<c3/>"},
                    false},
        KeySequence{
            "ReloadDuringAPendingSave", {"save", "F10"}, {cloudsReloaded}, {"<c3/>"}, false}),
    [](const ::testing::TestParamInfo<KeySequence>& param) {
        return std::string(param.param.name);
    });

} // namespace
