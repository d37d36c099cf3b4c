// Last-good copies on an in-memory folder: the game reads a copy of what was checked, the last
// two versions alternate between the two folders, and what is refused, held, unchanged or
// deleted keeps or loses its copy as it should. Only folders the plugin marked are its own; a
// copy is whole or not there, and one gone or changed is never handed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_game.h"
#include "game/redirect.h"
#include "memory_host.h"
#include "reload/copies.h"
#include "reload/filecheck.h"
#include "reload/problems.h"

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
    // The previous key's pass, as the script makes it, and the way back.
    void previous() {
        game_.calls.clear();
        runReload(context_, ReloadCause::previous, stepsWithCopies(copies_, true),
                  ReloadMode::pluginFiles, hooks_);
    }
    void latest(StepMask steps) {
        game_.calls.clear();
        runReload(context_, ReloadCause::latest, steps, ReloadMode::pluginFiles, hooks_);
    }
    // A save pass of these files, the others of their steps kept.
    void save(FileMask files) {
        ReloadPass pass;
        pass.cause = ReloadCause::save;
        for (std::size_t i = 0; i < passFileCount; ++i) {
            pass.steps |= (files & fileBit(i)) != 0 ? stepBit(stepOfFile(i)) : 0;
        }
        pass.changed = files;
        game_.calls.clear();
        runReload(context_, pass, hooks_);
    }
    std::vector<std::string> pluginFolderReads() const {
        std::vector<std::string> reads;
        std::copy_if(folder_.reads.begin(), folder_.reads.end(), std::back_inserter(reads),
                     [](const std::string& path) { return path.starts_with("Glowmender/"); });
        return reads;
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
    EXPECT_EQ(pluginFolderReads(), std::vector<std::string>{"Glowmender/lensflare_f.xml"});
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

// A whole session on a folder of its own: the check, the copies and the problems, in the
// script's order, started once the folder holds what the case put there.
struct Session {
    Session() {
        context.host = folder.host();
        redirectDataPaths(gameAddresses);
    }
    void start() {
        startCopies(copies, folder.host().folder);
        hooks = {fileCheckHooks(check), copiesHooks(copies), problemsHooks(problems)};
    }
    void pass(ReloadCause cause, StepMask steps = allSteps) {
        game.calls.clear();
        runReload(context, cause, steps, ReloadMode::pluginFiles, hooks);
    }
    // A save pass of one file, the others of its step kept.
    void save(std::size_t file) {
        ReloadPass pass;
        pass.cause = ReloadCause::save;
        pass.steps = stepBit(stepOfFile(file));
        pass.changed = fileBit(file);
        game.calls.clear();
        runReload(context, pass, hooks);
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> rows;
        for (const Problem& problem : problems.open) {
            rows.push_back(problem.line);
        }
        return rows;
    }

    MemoryHost folder;
    FakeGame game{folder};
    PassContext context;
    FileCheck check;
    Problems problems;
    Copies copies;
    std::vector<ReloadHooks> hooks;
};

constexpr std::size_t rainFile = 11;
constexpr std::size_t clearFile = 6;

// The first pair of which each folder is absent or marked as the plugin's takes the copies; a
// folder of a copy folder's name without the marker, in any case, or a file of that name, keeps
// every byte, and with every pair another's the game reads the files in place, told once why.
TEST(CopyFolders, OnlyAFolderItMarkedIsItsOwn) {
    const std::string marker = copiesMarkerText;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> there; // before the game starts
        const char* copiesIn;                                   // null: none
    };
    const Case cases[] = {
        {"nothing there", {}, "Glowmend.1"},
        {"the player's Glowmend.1 and GLOWMEND.2",
         {{"Glowmend.1/clouds.xml", "<mine/>"},
          {"Glowmend.1/timecycle/w_rain.xml", "<my rain/>"},
          {"GLOWMEND.2/clouds.xml", "<mine too/>"}},
         "Glowmend.3"},
        {"an empty folder of the name", {}, "Glowmend.3"},
        {"a file of the name", {{"Glowmend.2", "a file"}}, "Glowmend.3"},
        {"the plugin's marked folder beside another's",
         {{"Glowmend.1/glowmender-copies.txt", marker}, {"Glowmend.2/notes.txt", "mine"}},
         "Glowmend.3"},
        {"each pair another's",
         {{"Glowmend.1/a.txt", "1"},
          {"Glowmend.4/a.txt", "4"},
          {"Glowmend.5/a.txt", "5"},
          {"Glowmend.8/a.txt", "8"}},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        for (const auto& [path, bytes] : c.there) {
            session.folder.write(path, bytes);
        }
        if (std::string(c.name) == "an empty folder of the name") {
            session.folder.makeFolder("glowmend.2");
        }
        session.start();
        session.folder.write("Glowmender/clouds.xml", "<c/>");
        session.pass(ReloadCause::key);
        session.pass(ReloadCause::key);
        for (const auto& [path, bytes] : c.there) {
            ASSERT_TRUE(session.folder.has(path)) << path;
            EXPECT_EQ(session.folder.file(path).bytes, bytes) << path;
        }
        const std::string notFree = "~y~Note:~w~ Glowmend.1 to Glowmend.8 are another program's or "
                                    "another game's; the game reads your files directly";
        if (c.copiesIn == nullptr) {
            EXPECT_EQ(session.game.calls,
                      std::vector<std::string>{"clouds Glowmender/clouds.xml=<c/>"});
            EXPECT_EQ(std::count(session.folder.feed.begin(), session.folder.feed.end(), notFree),
                      1);
            continue;
        }
        EXPECT_EQ(session.game.calls, std::vector<std::string>{"clouds " + std::string(c.copiesIn) +
                                                               "/clouds.xml=<c/>"});
        EXPECT_EQ(std::count(session.folder.feed.begin(), session.folder.feed.end(), notFree), 0);
        // Both folders of the pair are marked, the marker made before any copy.
        const std::size_t first = session.copies.pair.first;
        for (std::size_t i = first; i < first + 2; ++i) {
            const std::string path = copiesMarkerPath(copyFolderNames[i]);
            ASSERT_TRUE(session.folder.has(path)) << path;
            EXPECT_EQ(session.folder.file(path).bytes, marker);
            EXPECT_LT(session.folder.file(path).lastWrite,
                      session.folder.file(std::string(c.copiesIn) + "/clouds.xml").lastWrite);
        }
    }
}

TEST(CopyFolders, AtStartOnlyItsOwnNamesAreClearedInItsOwnFolders) {
    MemoryHost folder;
    const std::string marker = copiesMarkerText;
    folder.write("Glowmend.1/glowmender-copies.txt", marker);
    folder.write("GLOWMEND.2/Glowmender-Copies.txt", marker);
    folder.write("Glowmend.1/clouds.xml", "<stale/>");
    folder.write("Glowmend.2/timecycle/W_RAIN.xml", "<stale/>");
    folder.write("Glowmend.1/lensflare_t.xml.new", "<half");
    folder.write("Glowmend.2/notes.txt", "the player's");
    folder.write("Glowmend.2/clouds.xml.bak", "the player's");
    folder.write("Glowmend.3/clouds.xml", "another's");
    Copies copies;
    startCopies(copies, folder.host().folder);
    EXPECT_EQ(copies.pair.first, 0u);
    for (const char* gone : {"Glowmend.1/clouds.xml", "Glowmend.2/timecycle/w_rain.xml",
                             "Glowmend.1/lensflare_t.xml.new"}) {
        EXPECT_FALSE(folder.has(gone)) << gone;
    }
    for (const char* kept :
         {"Glowmend.2/notes.txt", "Glowmend.2/clouds.xml.bak", "Glowmend.3/clouds.xml",
          "Glowmend.1/glowmender-copies.txt", "Glowmend.2/glowmender-copies.txt"}) {
        EXPECT_TRUE(folder.has(kept)) << kept;
    }
}

// Two games started from one folder: the second finds the first's markers held and takes the
// next pair, leaving the first's copies alone; once the first lets go, its pair is free again.
TEST(CopyFolders, ASecondGameTakesAnotherPairAndLeavesTheFirstsCopies) {
    MemoryHost folder;
    std::optional<Copies> first(std::in_place);
    startCopies(*first, folder.host().folder);
    EXPECT_EQ(first->pair.first, 0u);
    folder.write("Glowmend.1/clouds.xml", "<the first game's copy/>");
    folder.write("Glowmend.2/clouds.xml", "<and its previous/>");
    Copies second;
    startCopies(second, folder.host().folder);
    EXPECT_EQ(second.pair.first, 2u);
    EXPECT_TRUE(folder.has("Glowmend.1/clouds.xml"));
    EXPECT_TRUE(folder.has("Glowmend.2/clouds.xml"));
    first.reset();
    Copies third;
    startCopies(third, folder.host().folder);
    EXPECT_EQ(third.pair.first, 0u);
    EXPECT_FALSE(folder.has("Glowmend.1/clouds.xml")) << "its own again: cleared";
}

// A copy that cannot be written whole, as on a full disk that takes 16 KiB of its 40 KB after
// the open emptied the file, or whose rename fails: the slots keep what they held, whole, the game
// reads the checked bytes in place with the note, the previous key shows the save before those
// and the way back the modder's file, checked afresh.
TEST(CopiesWhole, AFailedWriteLeavesTheSlotsWholeAndThePreviousKeyShowsWholeVersions) {
    const auto version = [](char c) { return "<clouds>" + std::string(40000, c) + "</clouds>"; };
    for (const bool renameFails : {false, true}) {
        SCOPED_TRACE(renameFails ? "the rename fails" : "the write fails");
        Session session;
        session.start();
        MemoryHost& folder = session.folder;
        folder.write("Glowmender/clouds.xml", version('1'));
        session.pass(ReloadCause::key);
        folder.write("Glowmender/clouds.xml", version('2'));
        session.pass(ReloadCause::key);

        folder.write("Glowmender/clouds.xml", version('3'));
        folder.writesBeforeFailing = renameFails ? SIZE_MAX : 0;
        folder.failingWriteKeeps = 16 * 1024;
        folder.renamesFail = renameFails;
        session.pass(ReloadCause::key);
        EXPECT_EQ(session.game.calls,
                  std::vector<std::string>{"clouds Glowmender/clouds.xml=" + version('3')});
        EXPECT_EQ(folder.feed.end()[-2], "~y~Note:~w~ Glowmender cannot write its copies beside "
                                         "the Glowmender folder; the game reads your files "
                                         "directly");
        EXPECT_EQ(folder.file("Glowmend.1/clouds.xml").bytes, version('1'));
        EXPECT_EQ(folder.file("Glowmend.2/clouds.xml").bytes, version('2'));
        EXPECT_FALSE(folder.has("Glowmend.1/clouds.xml.new"));

        session.pass(ReloadCause::previous, stepsWithCopies(session.copies, true));
        EXPECT_EQ(session.game.calls,
                  std::vector<std::string>{"clouds Glowmend.2/clouds.xml=" + version('2')});
        session.pass(ReloadCause::latest, stepBit(cloudsStep));
        EXPECT_EQ(session.game.calls,
                  std::vector<std::string>{"clouds Glowmender/clouds.xml=" + version('3')})
            << "read and checked afresh, in place while copies cannot be written";

        folder.writesBeforeFailing = SIZE_MAX;
        folder.renamesFail = false;
        session.pass(ReloadCause::key);
        EXPECT_EQ(session.game.calls,
                  std::vector<std::string>{"clouds Glowmend.1/clouds.xml=" + version('3')});
        session.pass(ReloadCause::previous, stepsWithCopies(session.copies, true));
        EXPECT_EQ(session.game.calls,
                  std::vector<std::string>{"clouds Glowmend.2/clouds.xml=" + version('2')});
        EXPECT_EQ(std::count_if(folder.feed.begin(), folder.feed.end(),
                                [](const std::string& m) { return m.find("copies") != m.npos; }),
                  1);
    }
}

// A copy deleted, its folder deleted, or changed behind the plugin, also to the same size, is
// never handed over: the pass that would hand it writes it again from the modder's file, which
// holds its bytes, and the folder made again gets its marker first. A copy only touched is whole.
TEST(CopiesLookedAt, ACopyGoneOrChangedIsWrittenAgainBeforeTheGameIsPointedAtIt) {
    const std::string rainCopy = "Glowmend.1/timecycle/w_rain.xml";
    struct Case {
        const char* name;
        void (*change)(MemoryHost& folder, const std::string& copy);
        bool writtenAgain;
    };
    const Case cases[] = {
        {"deleted", [](MemoryHost& f, const std::string& copy) { f.erase(copy); }, true},
        {"its folder deleted",
         [](MemoryHost& f, const std::string&) { f.eraseFolder("Glowmend.1"); }, true},
        {"changed", [](MemoryHost& f, const std::string& copy) { f.write(copy, "<other rain/>"); },
         true},
        {"changed to the same size",
         [](MemoryHost& f, const std::string& copy) { f.write(copy, "<niar/>"); }, true},
        {"touched", [](MemoryHost& f, const std::string& copy) { f.write(copy, "<rain/>"); },
         false},
    };
    for (const Case& c : cases) {
        for (const bool keyPass : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (keyPass ? ", then a key pass" : ", then a save"));
            Session session;
            session.start();
            MemoryHost& folder = session.folder;
            folder.write("Glowmender/timecycle/w_rain.xml", "<rain/>");
            folder.write("Glowmender/timecycle/w_clear.xml", "<clear/>");
            session.pass(ReloadCause::key);
            c.change(folder, rainCopy);
            const std::uint64_t changed = folder.writes;
            folder.write("Glowmender/timecycle/w_clear.xml", "<clear2/>");
            if (keyPass) {
                session.pass(ReloadCause::key);
            } else {
                session.save(clearFile);
            }
            EXPECT_EQ(
                session.game.calls,
                std::vector<std::string>{"timecycles Glowmend.2/timecycle/w_clear.xml=<clear2/> "
                                         "Glowmend.1/timecycle/w_rain.xml=<rain/>"});
            EXPECT_EQ(folder.file(rainCopy).lastWrite > changed + 1, c.writtenAgain);
            const std::string marker = copiesMarkerPath("Glowmend.1");
            ASSERT_TRUE(folder.has(marker));
            EXPECT_LT(folder.file(marker).lastWrite, folder.file(rainCopy).lastWrite);
        }
    }
}

// A copy gone while the modder's file holds other bytes: that version is dropped, and the file is
// read and checked afresh; refused, a timecycle then shows the game's own, with a row on the
// panel that stays until the file is handed over again.
TEST(CopiesLookedAt, ALostCopyOfAFileSinceEditedIsDroppedAndTheFileCheckedAfresh) {
    Session session;
    session.start();
    MemoryHost& folder = session.folder;
    folder.write("Glowmender/timecycle/w_rain.xml", "<rain/>");
    folder.write("Glowmender/timecycle/w_clear.xml", "<clear/>");
    session.pass(ReloadCause::key);

    folder.erase("Glowmend.1/timecycle/w_rain.xml");
    folder.write("Glowmender/timecycle/w_rain.xml", "<rain2/>"); // no save pass of its own yet
    folder.write("Glowmender/timecycle/w_clear.xml", "<clear2/>");
    session.save(clearFile);
    EXPECT_EQ(session.game.calls,
              std::vector<std::string>{"timecycles Glowmend.2/timecycle/w_clear.xml=<clear2/> "
                                       "Glowmend.1/timecycle/w_rain.xml=<rain2/>"});

    folder.erase("Glowmend.1/timecycle/w_rain.xml");
    folder.write("Glowmender/timecycle/w_rain.xml", "<rain");
    session.pass(ReloadCause::key);
    EXPECT_EQ(session.game.calls,
              std::vector<std::string>{"timecycles Glowmend.2/timecycle/w_clear.xml=<clear2/>"})
        << "w_rain's record keeps the game's own text";
    EXPECT_STREQ(session.game.record(rainFile - 5), gameTimecyclePaths[rainFile - 5]);
    const std::string lost = "timecycle\\w_rain.xml: the game shows its own, as no copy of your "
                             "last good version is left";
    const auto lostRows = [&] {
        const std::vector<std::string> rows = session.rows();
        return std::count(rows.begin(), rows.end(), lost);
    };
    EXPECT_EQ(lostRows(), 1);
    session.pass(ReloadCause::key);
    EXPECT_EQ(lostRows(), 1) << "refused again: still its own";
    EXPECT_EQ(session.game.calls,
              std::vector<std::string>{"timecycles Glowmend.2/timecycle/w_clear.xml=<clear2/>"});

    folder.write("Glowmender/timecycle/w_rain.xml", "<rain3/>");
    session.pass(ReloadCause::key);
    EXPECT_EQ(session.rows(), std::vector<std::string>{});
}

// The previous key looks at each copy it would hand over: a file whose version before the last
// is gone leaves the flip while the others flip, none left means none to show, and the way back
// reads afresh a file whose last copy is gone.
TEST(CopiesLookedAt, APreviousVersionGoneLeavesTheFlip) {
    Session session;
    session.start();
    MemoryHost& folder = session.folder;
    folder.write("Glowmender/clouds.xml", "<c1/>");
    folder.write("Glowmender/timecycle/w_rain.xml", "<rain1/>");
    folder.write("Glowmender/timecycle/w_clear.xml", "<clear1/>");
    session.pass(ReloadCause::key);
    folder.write("Glowmender/clouds.xml", "<c2/>");
    folder.write("Glowmender/timecycle/w_rain.xml", "<rain2/>");
    session.pass(ReloadCause::key);

    folder.erase("Glowmend.1/clouds.xml");
    const StepMask steps = stepsWithCopies(session.copies, true);
    EXPECT_EQ(steps, stepBit(timecycleStep));
    session.pass(ReloadCause::previous, steps);
    EXPECT_EQ(session.game.calls,
              std::vector<std::string>{"timecycles Glowmend.1/timecycle/w_clear.xml=<clear1/> "
                                       "Glowmend.1/timecycle/w_rain.xml=<rain1/>"});

    // Back, with the last copy of w_rain gone and the file saved since.
    folder.erase("Glowmend.2/timecycle/w_rain.xml");
    folder.write("Glowmender/timecycle/w_rain.xml", "<rain3/>");
    session.pass(ReloadCause::latest, steps);
    EXPECT_EQ(session.game.calls,
              std::vector<std::string>{"timecycles Glowmend.1/timecycle/w_clear.xml=<clear1/> "
                                       "Glowmend.1/timecycle/w_rain.xml=<rain3/>"});

    folder.eraseFolder("Glowmend.1");
    EXPECT_EQ(stepsWithCopies(session.copies, true), 0u) << "no previous version left";
}

// The first hand-over of a copy reads it back; later ones look at its entry alone, and read it
// again only when the entry changed.
TEST_F(LastGood, EachCopyIsReadBackOnceThenLookedAtByItsEntry) {
    const auto copyReads = [this] {
        return std::count(folder_.reads.begin(), folder_.reads.end(), "Glowmend.1/clouds.xml");
    };
    folder_.write("Glowmender/clouds.xml", "<c1/>");
    key(stepBit(cloudsStep));
    EXPECT_EQ(copyReads(), 1);
    key(stepBit(cloudsStep));
    key(stepBit(cloudsStep));
    EXPECT_EQ(copyReads(), 1);
    folder_.write("Glowmend.1/clouds.xml", "<c1/>"); // touched
    key(stepBit(cloudsStep));
    key(stepBit(cloudsStep));
    EXPECT_EQ(copyReads(), 2);
    EXPECT_EQ(game_.calls, std::vector<std::string>{"clouds Glowmend.1/clouds.xml=<c1/>"});
}

} // namespace
