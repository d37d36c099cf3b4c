// The pass's features as the script wires them, on an in-memory folder: the file check (its shape
// notes too), live editing's bookkeeping and the reload log, each alone and all together in the
// script's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fake_game.h"
#include "game/redirect.h"
#include "memory_host.h"
#include "reload/copies.h"
#include "reload/filecheck.h"
#include "reload/liveediting.h"
#include "reload/reloadlog.h"

namespace {

class Features : public ::testing::Test {
  protected:
    void SetUp() override {
        context_.host = folder_.host();
        redirectDataPaths(gameAddresses);
    }
    ReloadPass run(ReloadCause cause, StepMask steps = allSteps) {
        return runReload(context_, cause, steps, ReloadMode::pluginFiles, hooks_);
    }
    // A file saved at `now`, told by the watch as it would tell it.
    void save(const std::string& path, const std::string& bytes, std::uint32_t now) {
        folder_.write(path, bytes);
        FolderNotices notices;
        notices.paths.push_back(path);
        takeNotices(live_, folder_.host().folder, notices, now);
    }
    // Copies and live editing as the script wires them, watching from tick 1000 a folder that
    // holds `files` (path, bytes).
    void watch(const std::vector<std::pair<std::string, std::string>>& files) {
        hooks_ = {copiesHooks(copies_), liveEditingHooks(live_)};
        startCopies(copies_, folder_.host().folder);
        for (const auto& [path, bytes] : files) {
            folder_.write(path, bytes);
        }
        startLiveEditing(live_, folder_.host(), 1000);
    }
    LivePoll poll(std::uint32_t now) {
        folder_.now = now;
        return pollLiveEditing(live_, folder_.host(), now);
    }
    // The save pass the script runs for what live editing found.
    void runSave(const LivePoll& found) {
        ReloadPass pass;
        pass.cause = ReloadCause::save;
        pass.steps = found.steps;
        pass.changed = found.changed;
        pass.writing = found.writing;
        runReload(context_, pass, hooks_);
    }
    // The log's entries with their times as <t>.
    std::vector<std::string> logEntries() const {
        std::vector<std::string> entries;
        for (std::string entry : folder_.log) {
            for (std::size_t at; (at = entry.find(" ms")) != std::string::npos;) {
                const std::size_t start = entry.rfind(' ', at - 1) + 1;
                entry.replace(start, at + 3 - start, "<t>");
            }
            entries.push_back(entry);
        }
        return entries;
    }

    MemoryHost folder_;
    FakeGame game_{folder_};
    PassContext context_;
    FileCheck check_;
    Copies copies_;
    LiveEditing live_;
    ReloadLog log_;
    std::vector<ReloadHooks> hooks_;
};

TEST_F(Features, TheCheckRefusesWhatIsNotWellFormedAndNotesOtherNames) {
    hooks_ = {fileCheckHooks(check_)};
    folder_.write("Glowmender/clouds.xml", "<clouds>\n  <a></b>\n</clouds>\n");
    folder_.write("Glowmender/watertune.xml", "<w/>");
    folder_.write("Glowmender/visualsettings.dat", "not xml at all");
    folder_.write("Glowmender/cloud.xml", "<c/>");
    run(ReloadCause::key);
    EXPECT_EQ(game_.calls, (std::vector<std::string>{
                               "visualSettings Glowmender/visualsettings.dat=not xml at all",
                               "waterTune Glowmender/watertune.xml=<w/>",
                           }));
    ASSERT_EQ(folder_.feed.size(), 4u);
    EXPECT_EQ(folder_.feed[2].rfind("~r~Error:~w~ clouds.xml is not valid XML (line 2, column ", 0),
              0u)
        << folder_.feed[2];
    EXPECT_EQ(folder_.feed[3], "~y~Note:~w~ Glowmender\\cloud.xml is not a file Glowmender "
                               "reloads; did you mean clouds.xml?");
    folder_.feed.clear();
    run(ReloadCause::key);
    EXPECT_EQ(folder_.feed.size(), 3u) << "a name is noted once a session";
}

TEST_F(Features, AFileOverTheLimitIsRefusedByItsSize) {
    hooks_ = {fileCheckHooks(check_)};
    std::string large(fileSizeLimit + 1, ' ');
    large.front() = '<';
    large.back() = '>';
    folder_.write("Glowmender/clouds.xml", large);
    run(ReloadCause::key, stepBit(cloudsStep));
    EXPECT_EQ(game_.calls, std::vector<std::string>{});
    EXPECT_EQ(folder_.feed, (std::vector<std::string>{"~r~Error:~w~ clouds.xml is too large to "
                                                      "check (over 16 MB); it was not reloaded"}));
}

TEST_F(Features, TheReloadLogCountsStepsAndTheFailedAmongThem) {
    hooks_ = {fileCheckHooks(check_), reloadLogHooks(log_)};
    game_.visualSettingsAnswer = false;
    folder_.write("Glowmender/visualsettings.dat", "sky");
    folder_.write("Glowmender/clouds.xml", "<c/>");
    folder_.write("Glowmender/watertune.xml", "<w/>");
    folder_.hold("Glowmender/watertune.xml");
    folder_.write("Glowmender/timecycle/w_clear.xml", "<t>");
    folder_.write("Glowmender/timecycle/w_rain.xml", "<t");
    folder_.write("Glowmender/timecycle/w_snow.xml", "<t/>");
    run(ReloadCause::save);
    const std::vector<std::string> entries = logEntries();
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0], "WARN Reload (save): visualsettings.dat failed, <t>\n");
    EXPECT_EQ(entries[1], "WARN Reload (save): watertune.xml in use or unreadable\n");
    EXPECT_EQ(entries[2], "INFO Reload (save): clouds.xml ok, <t>\n");
    EXPECT_EQ(
        entries[3].rfind("WARN Reload (save): timecycle\\w_clear.xml not valid XML (line 1", 0),
        0u);
    EXPECT_EQ(
        entries[4].rfind("WARN Reload (save): timecycle\\w_rain.xml not valid XML (line 1", 0), 0u);
    EXPECT_EQ(entries[5], "INFO Reload (save): timecycles ok, <t>\n");
    // Four steps had entries; the visual settings, the water tune and the timecycles (two refused
    // files, one step) failed.
    EXPECT_EQ(entries[6], "WARN Reload (save) done: 4 steps, 3 failed, <t>\n");
    EXPECT_EQ(entries[3],
              "WARN Reload (save): timecycle\\w_clear.xml not valid XML (line 1, column 4: "
              "no element found)\n")
        << "the parser's words";
}

TEST_F(Features, LiveEditingFindsEachSavedFileOnceItIsQuiet) {
    watch({{"Glowmender/clouds.xml", "<c/>"}, {"Glowmender/lensflare_t.xml", "<t/>"}});
    EXPECT_EQ(poll(1100).steps, 0u) << "no notice";

    save("Glowmender/clouds.xml", "<c edited/>", 1200);
    EXPECT_EQ(poll(1200 + quietWindowMs - 1).steps, 0u) << "inside the quiet window";
    const LivePoll saved = poll(1200 + quietWindowMs);
    EXPECT_EQ(saved.steps, stepBit(cloudsStep));
    EXPECT_EQ(saved.changed, fileBit(2));
    runSave(saved);
    EXPECT_EQ(game_.calls.back(), "clouds Glowmend.1/clouds.xml=<c edited/>") << "the checked copy";

    // A file of the last step, then one of no step: the last step once, then nothing.
    save("Glowmender/lensflare_t.xml", "<t edited/>", 2000);
    const LivePoll flares = poll(2000 + quietWindowMs);
    EXPECT_EQ(flares.steps, stepBit(lensFlareStep));
    runSave(flares); // held back: two lens flares are missing
    save("Glowmender/notes.txt", "x", 3000);
    const LivePoll other = poll(3000 + quietWindowMs);
    EXPECT_EQ(other.steps, 0u) << "nothing reloadable changed";
    EXPECT_TRUE(other.otherNames);

    // What a save pass handed over is the baseline: the same bytes again are no change.
    save("Glowmender/clouds.xml", "<c edited/>", 4000);
    EXPECT_EQ(poll(4000 + quietWindowMs).steps, 0u);
    // A file changed behind the folder's back (a link's target) is seen within a second, also
    // when another version of the same size and last-write time is copied or renamed over it.
    const auto seenAfter = [&](std::uint32_t from) {
        std::uint32_t seen = 0;
        for (std::uint32_t now = from; now < from + 2000 && seen == 0; now += 50) {
            const LivePoll found = poll(now);
            seen = found.steps == stepBit(cloudsStep) ? now : 0;
            if (seen != 0) {
                runSave(found);
            }
        }
        EXPECT_GT(seen, from);
        EXPECT_LE(seen, from + factsCheckMs + quietWindowMs + 50);
        return seen;
    };
    folder_.write("Glowmender/clouds.xml", "<c linked/>");
    std::uint32_t last = seenAfter(5000);
    const auto sameSizeAndTime = [&](const char* bytes) {
        folder_.write("linked/other.xml", bytes);
        folder_.files["linked/other.xml"].lastWrite =
            folder_.file("Glowmender/clouds.xml").lastWrite;
    };
    sameSizeAndTime("<c copied/>");
    folder_.copyOver("linked/other.xml", "Glowmender/clouds.xml");
    last = seenAfter(last + 50);
    EXPECT_TRUE(game_.calls.back().ends_with("/clouds.xml=<c copied/>")) << game_.calls.back();
    sameSizeAndTime("<c rename/>");
    folder_.renameOver("linked/other.xml", "Glowmender/clouds.xml");
    seenAfter(last + 50);
    EXPECT_TRUE(game_.calls.back().ends_with("/clouds.xml=<c rename/>")) << game_.calls.back();
}

TEST_F(Features, ASaveOfOneTimecycleReadsThatOneAndKeepsTheOthers) {
    watch({{"Glowmender/timecycle/w_clear.xml", "<clear/>"},
           {"Glowmender/timecycle/w_rain.xml", "<rain/>"}});
    run(ReloadCause::key);
    folder_.reads.clear();
    save("Glowmender/timecycle/w_rain.xml", "<rain edited/>", 2000);
    const LivePoll saved = poll(2000 + quietWindowMs);
    folder_.reads.clear();
    runSave(saved);
    // The other files present are handed over from their copies; only those the game was never
    // handed (here, all absent) are opened.
    EXPECT_EQ(
        std::count(folder_.reads.begin(), folder_.reads.end(), "Glowmender/timecycle/w_rain.xml"),
        1);
    EXPECT_EQ(
        std::count(folder_.reads.begin(), folder_.reads.end(), "Glowmender/timecycle/w_clear.xml"),
        0);
    EXPECT_EQ(game_.calls.back(), "timecycles Glowmend.1/timecycle/w_clear.xml=<clear/> "
                                  "Glowmend.2/timecycle/w_rain.xml=<rain edited/>");
}

// With every timecycle refused, the one fixed and saved reloads them: its own message comes, and
// a refusal of the others is told only once for the same bytes (a key press tells all again).
TEST_F(Features, ASaveOfOneTimecycleTellsNoOtherRefusalAgain) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* path : pluginTimecyclePaths) {
        files.emplace_back(path, "<t");
    }
    watch(files);
    hooks_.insert(hooks_.begin(), fileCheckHooks(check_));
    const auto refusals = [&] {
        const auto count =
            std::count_if(folder_.feed.begin(), folder_.feed.end(),
                          [](const std::string& m) { return m.starts_with("~r~Error:~w~ "); });
        folder_.feed.clear();
        return count;
    };
    save("Glowmender/timecycle/w_extrasunny.xml", "<t/>", 2000);
    runSave(poll(2000 + quietWindowMs));
    EXPECT_EQ(refusals(), 14) << "the others, never told before";
    save("Glowmender/timecycle/w_extrasunny.xml", "<t a=\"1\"/>", 3000);
    runSave(poll(3000 + quietWindowMs));
    EXPECT_EQ(folder_.feed, std::vector<std::string>{"~g~Successfully~w~ reloaded timecycles"});
    run(ReloadCause::key);
    EXPECT_EQ(refusals(), 14) << "the player asked";
    save("Glowmender/timecycle/w_extrasunny.xml", "<t a=\"2\"/>", 4000);
    runSave(poll(4000 + quietWindowMs));
    EXPECT_EQ(folder_.feed, std::vector<std::string>{"~g~Successfully~w~ reloaded timecycles"});
    save("Glowmender/timecycle/w_rain.xml", "<t b", 5000);
    runSave(poll(5000 + quietWindowMs));
    EXPECT_EQ(refusals(), 1) << "a file saved is told";
}

// A refused save, then the version the game holds saved back: the game is handed it, and the
// player told, as after any good save that follows a refusal.
TEST_F(Features, ATimecycleSavedBackAfterARefusalIsReloaded) {
    watch({{"Glowmender/timecycle/w_rain.xml", "<rain/>"}});
    hooks_.insert(hooks_.begin(), fileCheckHooks(check_));
    run(ReloadCause::key);
    save("Glowmender/timecycle/w_rain.xml", "<rain", 2000);
    runSave(poll(2000 + quietWindowMs));
    ASSERT_EQ(folder_.feed.size(), 2u);
    EXPECT_TRUE(folder_.feed.back().starts_with("~r~Error:~w~ timecycle\\w_rain.xml"));
    folder_.feed.clear();
    const std::size_t calls = game_.calls.size();
    save("Glowmender/timecycle/w_rain.xml", "<rain/>", 3000);
    runSave(poll(3000 + quietWindowMs));
    EXPECT_EQ(folder_.feed, std::vector<std::string>{"~g~Successfully~w~ reloaded timecycles"});
    EXPECT_EQ(game_.calls.size(), calls + 1);
}

TEST_F(Features, ASavePassLeavesAFileStillBeingWrittenUnread) {
    watch({{"Glowmender/timecycle/w_clear.xml", "<clear/>"},
           {"Glowmender/timecycle/w_rain.xml", "<rain/>"}});
    // No key pass: the game was never handed w_clear, which is half-written when w_rain's save
    // pass runs.
    save("Glowmender/timecycle/w_rain.xml", "<rain edited/>", 2000);
    save("Glowmender/timecycle/w_clear.xml", "<clear", 2000 + quietWindowMs - 10);
    const LivePoll saved = poll(2000 + quietWindowMs);
    EXPECT_EQ(saved.changed, fileBit(reloadStepFiles[timecycleStep].files[6].index)); // w_rain
    folder_.reads.clear();
    runSave(saved);
    EXPECT_EQ(
        std::count(folder_.reads.begin(), folder_.reads.end(), "Glowmender/timecycle/w_clear.xml"),
        0);
    EXPECT_EQ(game_.calls.back(), "timecycles Glowmend.1/timecycle/w_rain.xml=<rain edited/>");
    // Once whole and quiet, its own pass hands it over, beside w_rain's copy.
    save("Glowmender/timecycle/w_clear.xml", "<clear edited/>", 2000 + quietWindowMs);
    runSave(poll(2000 + 2 * quietWindowMs));
    EXPECT_EQ(game_.calls.back(), "timecycles Glowmend.1/timecycle/w_clear.xml=<clear edited/> "
                                  "Glowmend.1/timecycle/w_rain.xml=<rain edited/>");
}

// The same, but written after the notices were taken, as the pass was about to read: no notice
// says so yet, only its entry, which is not the one last looked at.
TEST_F(Features, ASavePassHoldsBackAFileWrittenAfterTheNoticesWereTaken) {
    watch({{"Glowmender/timecycle/w_clear.xml", "<clear/>"},
           {"Glowmender/timecycle/w_rain.xml", "<rain/>"}});
    save("Glowmender/timecycle/w_rain.xml", "<rain edited/>", 2000);
    const LivePoll saved = poll(2000 + quietWindowMs);
    folder_.write("Glowmender/timecycle/w_clear.xml", "<clear");
    runSave(saved);
    EXPECT_EQ(game_.calls.back(), "timecycles Glowmend.1/timecycle/w_rain.xml=<rain edited/>");
    // Its notice comes; once whole and quiet, its own pass hands it over.
    save("Glowmender/timecycle/w_clear.xml", "<clear edited/>", 2000 + quietWindowMs);
    runSave(poll(2000 + 2 * quietWindowMs));
    EXPECT_EQ(game_.calls.back(), "timecycles Glowmend.1/timecycle/w_clear.xml=<clear edited/> "
                                  "Glowmend.1/timecycle/w_rain.xml=<rain edited/>");
    // A file beside the saved one with the bytes last seen is handed over as ever.
    folder_.write("Glowmender/timecycle/w_snow.xml", "<snow/>");
    save("Glowmender/timecycle/w_snow.xml", "<snow/>", 3000);
    runSave(poll(3000 + quietWindowMs));
    save("Glowmender/timecycle/w_rain.xml", "<rain again/>", 4000);
    runSave(poll(4000 + quietWindowMs));
    EXPECT_EQ(game_.calls.back(), "timecycles Glowmend.1/timecycle/w_clear.xml=<clear edited/> "
                                  "Glowmend.2/timecycle/w_rain.xml=<rain again/> "
                                  "Glowmend.1/timecycle/w_snow.xml=<snow/>");
}

// The saved file itself, written again between its read as quiet and the pass: the pass would
// hand over bytes never quiet; it waits for them instead.
TEST_F(Features, ASavedFileWrittenAgainBeforeItsPassWaitsForItsWindow) {
    watch({{"Glowmender/clouds.xml", "<c/>"}});
    save("Glowmender/clouds.xml", "<c edited/>", 2000);
    const LivePoll saved = poll(2000 + quietWindowMs);
    ASSERT_NE(saved.steps, 0u);
    folder_.write("Glowmender/clouds.xml", "<c again/>");
    runSave(saved);
    EXPECT_TRUE(game_.calls.empty());
    save("Glowmender/clouds.xml", "<c again/>", 2000 + quietWindowMs + 5);
    runSave(poll(2000 + 2 * quietWindowMs + 5));
    EXPECT_EQ(game_.calls, std::vector<std::string>{"clouds Glowmend.1/clouds.xml=<c again/>"});
}

// Written again after its notice was taken, its window seemingly over when it is read: the watch
// has not told of the write yet, only the entry says so.
TEST_F(Features, ASavedFileWrittenAgainAfterItsNoticeWaitsForItsWindow) {
    watch({{"Glowmender/clouds.xml", "<c/>"}});
    // Before the entries' look once a second: the read itself finds the entry changed.
    save("Glowmender/clouds.xml", "<c edited/>", 1300);
    folder_.write("Glowmender/clouds.xml", "<c half");
    const LivePoll early = poll(1300 + quietWindowMs);
    EXPECT_EQ(early.steps, 0u);
    // No further notice: the entry the read found is the one the window runs for.
    const LivePoll quiet = poll(1300 + 2 * quietWindowMs);
    EXPECT_EQ(quiet.steps, stepBit(cloudsStep));
    folder_.write("Glowmender/clouds.xml", "<c again/>");
    save("Glowmender/clouds.xml", "<c again/>", 1300 + 2 * quietWindowMs + 5);
    runSave(quiet);
    EXPECT_TRUE(game_.calls.empty()) << "written again after the read: its own pass comes";
    runSave(poll(1300 + 3 * quietWindowMs + 5));
    EXPECT_EQ(game_.calls, std::vector<std::string>{"clouds Glowmend.1/clouds.xml=<c again/>"});
}

TEST_F(Features, AHeldFilesRetryWaitsWhenTheFileWasWrittenSinceItsLastTry) {
    watch({{"Glowmender/clouds.xml", "<c/>"}});
    save("Glowmender/clouds.xml", "<c edited/>", 2000);
    folder_.hold("Glowmender/clouds.xml");
    EXPECT_EQ(poll(2000 + quietWindowMs).steps, 0u) << "held: tried again later";
    folder_.hold("Glowmender/clouds.xml", false);
    // Written again as the hold ends; the watch has not told of it yet when the retry is due.
    folder_.write("Glowmender/clouds.xml", "<c half");
    const std::uint32_t retry = 2000 + quietWindowMs + unreadableRetryMs;
    EXPECT_EQ(poll(retry).steps, 0u) << "written since the last try: it waits for its window";
    folder_.write("Glowmender/clouds.xml", "<c again/>");
    save("Glowmender/clouds.xml", "<c again/>", retry + 10);
    const LivePoll quiet = poll(retry + 10 + quietWindowMs);
    EXPECT_EQ(quiet.steps, stepBit(cloudsStep));
    runSave(quiet);
    EXPECT_EQ(game_.calls.back(), "clouds Glowmend.1/clouds.xml=<c again/>");
}

TEST_F(Features, AllTogetherInTheScriptsOrder) {
    hooks_ = {fileCheckHooks(check_), copiesHooks(copies_), liveEditingHooks(live_),
              reloadLogHooks(log_)};
    startCopies(copies_, folder_.host().folder);
    folder_.write("Glowmender/clouds.xml", "<c/>");
    startLiveEditing(live_, folder_.host(), 1000);
    save("Glowmender/clouds.xml", "<c", 1000);
    const LivePoll saved = poll(1000 + quietWindowMs);
    ASSERT_EQ(saved.steps, stepBit(cloudsStep));
    runSave(saved);
    EXPECT_EQ(game_.calls, std::vector<std::string>{}) << "refused";
    // A refusal is a baseline too: an unrelated save does not bring it back.
    save("Glowmender/notes.txt", "x", 2000);
    const LivePoll later = poll(2000 + quietWindowMs);
    EXPECT_EQ(later.steps, 0u);
    EXPECT_TRUE(later.otherNames);
    const std::vector<std::string> entries = logEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], "WARN Reload (save) done: 1 steps, 1 failed, <t>\n");
}

// Clouds with two layers of `first` and `second` values.
std::string clouds(const std::string& first, const std::string& second) {
    return "<clouds>\r\n  <layer>" + first + "</layer>\r\n  <layer>" + second +
           "</layer>\r\n</clouds>\r\n";
}
const char* const cloudsNote = "~y~Note:~w~ clouds.xml line 3: layer[2] has 2 values, 3 before";
constexpr std::size_t cloudsIndex = 2;

// The first version handed over is the reference; a later one whose shape differs is noted once,
// on the feed after its step's message and in the log after its entry, and kept for the panel
// until a version like the reference comes. New values alone are no difference.
TEST_F(Features, AShapeNoteForAVersionThatDiffersFromTheFirstHandedOver) {
    hooks_ = {fileCheckHooks(check_), copiesHooks(copies_), reloadLogHooks(log_)};
    startCopies(copies_, folder_.host().folder);
    folder_.write("Glowmender/clouds.xml", clouds("1 2 3", "4 5 6"));
    run(ReloadCause::key, stepBit(cloudsStep));
    folder_.write("Glowmender/clouds.xml", clouds("1 2 3", "4 5"));
    folder_.feed.clear();
    folder_.log.clear();
    run(ReloadCause::key, stepBit(cloudsStep));
    EXPECT_EQ(folder_.feed,
              (std::vector<std::string>{"~g~Successfully~w~ reloaded clouds.xml", cloudsNote}));
    EXPECT_EQ(logEntries(), (std::vector<std::string>{
                                "INFO Reload (key): clouds.xml ok, <t>\n",
                                "INFO Note: clouds.xml line 3: layer[2] has 2 values, 3 before\n",
                                "INFO Reload (key) done: 1 steps, 0 failed, <t>\n"}));
    EXPECT_EQ(check_.shapeNotes, (std::multimap<std::size_t, std::string>{
                                     {cloudsIndex, "clouds.xml line 3: layer[2] has 2 values, "
                                                   "3 before"}}));
    EXPECT_EQ(game_.calls.back(), "clouds Glowmend.2/clouds.xml=" + clouds("1 2 3", "4 5"))
        << "a note refuses nothing";

    // The same bytes again: handed over, not noted again, still open.
    folder_.feed.clear();
    folder_.log.clear();
    run(ReloadCause::key, stepBit(cloudsStep));
    EXPECT_EQ(folder_.feed, std::vector<std::string>{"~g~Successfully~w~ reloaded clouds.xml"});
    EXPECT_EQ(logEntries().size(), 2u);
    EXPECT_EQ(check_.shapeNotes.size(), 1u);

    // Other numbers in the reference's shape: no note, and the open one goes.
    folder_.write("Glowmender/clouds.xml", clouds("-1.5 2e3 .3", "4 5 6"));
    folder_.feed.clear();
    run(ReloadCause::key, stepBit(cloudsStep));
    EXPECT_EQ(folder_.feed, std::vector<std::string>{"~g~Successfully~w~ reloaded clouds.xml"});
    EXPECT_TRUE(check_.shapeNotes.empty());

    // The differing version once more is a new save of it: noted again.
    folder_.write("Glowmender/clouds.xml", clouds("1 2 3", "4 5"));
    folder_.feed.clear();
    run(ReloadCause::key, stepBit(cloudsStep));
    EXPECT_EQ(folder_.feed,
              (std::vector<std::string>{"~g~Successfully~w~ reloaded clouds.xml", cloudsNote}));
}

// A version refused leaves the game with the noted one, and the note open; a file deleted takes
// its note along. The visual settings, not XML, have no shape.
TEST_F(Features, AShapeNoteHoldsWhileTheGameHoldsTheVersion) {
    hooks_ = {fileCheckHooks(check_), copiesHooks(copies_)};
    startCopies(copies_, folder_.host().folder);
    folder_.write("Glowmender/visualsettings.dat", "a 1");
    folder_.write("Glowmender/clouds.xml", clouds("1 2 3", "4 5 6"));
    run(ReloadCause::key);
    folder_.write("Glowmender/visualsettings.dat", "a 1 2\nb");
    folder_.write("Glowmender/clouds.xml", clouds("1 2 3", "4 5"));
    run(ReloadCause::key);
    folder_.write("Glowmender/clouds.xml", "<clouds>");
    folder_.feed.clear();
    run(ReloadCause::key);
    ASSERT_EQ(folder_.feed.size(), 2u);
    EXPECT_EQ(folder_.feed[1].rfind("~r~Error:~w~ clouds.xml is not valid XML", 0), 0u);
    EXPECT_EQ(check_.shapeNotes.count(cloudsIndex), 1u);
    folder_.erase("Glowmender/clouds.xml");
    run(ReloadCause::key);
    EXPECT_TRUE(check_.shapeNotes.empty());
}

// A comment the game reads though XML does not: the same bytes handed over, and noted once per
// version, before a shape note of the same version, on the feed, in the log and for the panel; a
// version without it takes its note away, and so does the file's going.
TEST_F(Features, ACommentNoteForEachVersionBesideItsShapeNote) {
    hooks_ = {fileCheckHooks(check_), copiesHooks(copies_), reloadLogHooks(log_)};
    startCopies(copies_, folder_.host().folder);
    const std::string commented = "<!--- Big Blue Flare --->\r\n" + clouds("1 2 3", "4 5 6");
    const std::string shorter = "<!--- Big Blue Flare --->\r\n" + clouds("1 2 3", "4 5");
    const std::string commentNote =
        "~y~Note:~w~ clouds.xml line 1: -- inside a comment; the game reads it";
    const std::string reloaded = "~g~Successfully~w~ reloaded clouds.xml";
    const auto press = [&](const std::string& bytes) {
        folder_.write("Glowmender/clouds.xml", bytes);
        folder_.feed.clear();
        folder_.log.clear();
        run(ReloadCause::key, stepBit(cloudsStep));
    };
    const auto rows = [&] {
        std::vector<std::string> kept;
        for (const auto& [file, row] : check_.shapeNotes) {
            kept.push_back(std::to_string(file) + " " + row);
        }
        return kept;
    };
    press(commented);
    EXPECT_EQ(folder_.feed, (std::vector<std::string>{reloaded, commentNote}));
    EXPECT_EQ(game_.calls.back(), "clouds Glowmend.1/clouds.xml=" + commented);
    EXPECT_EQ(rows(), std::vector<std::string>{
                          "2 clouds.xml line 1: -- inside a comment; the game reads it"});
    press(commented);
    EXPECT_EQ(folder_.feed, std::vector<std::string>{reloaded}) << "the same bytes again";
    EXPECT_EQ(rows().size(), 1u);

    // A new version with a shape note too: both, the comment's first, in the log after the entry.
    press(shorter);
    EXPECT_EQ(folder_.feed, (std::vector<std::string>{
                                reloaded, commentNote,
                                "~y~Note:~w~ clouds.xml line 4: layer[2] has 2 values, 3 before"}));
    EXPECT_EQ(logEntries(), (std::vector<std::string>{
                                "INFO Reload (key): clouds.xml ok, <t>\n",
                                "INFO Note: clouds.xml line 1: -- inside a comment; the game "
                                "reads it\n",
                                "INFO Note: clouds.xml line 4: layer[2] has 2 values, 3 before\n",
                                "INFO Reload (key) done: 1 steps, 0 failed, <t>\n"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "2 clouds.xml line 1: -- inside a comment; the game reads it",
                          "2 clouds.xml line 4: layer[2] has 2 values, 3 before"}));
    const std::uint64_t version = check_.shapeNotesVersion;
    press(shorter);
    EXPECT_EQ(folder_.feed, std::vector<std::string>{reloaded});
    EXPECT_EQ(check_.shapeNotesVersion, version) << "the panel's rows are as they were";

    // The comment fixed, a new version: its shape note only, and the comment's row goes; the
    // noted bytes saved again after it are noted again.
    press(clouds("1 2 3", "4 5"));
    EXPECT_EQ(folder_.feed,
              (std::vector<std::string>{
                  reloaded, "~y~Note:~w~ clouds.xml line 3: layer[2] has 2 values, 3 before"}));
    EXPECT_EQ(rows(),
              std::vector<std::string>{"2 clouds.xml line 3: layer[2] has 2 values, 3 before"});
    press(shorter);
    EXPECT_EQ(folder_.feed, (std::vector<std::string>{
                                reloaded, commentNote,
                                "~y~Note:~w~ clouds.xml line 4: layer[2] has 2 values, 3 before"}));
    folder_.erase("Glowmender/clouds.xml");
    run(ReloadCause::key, stepBit(cloudsStep));
    EXPECT_TRUE(check_.shapeNotes.empty());
}

// The game's own copy in the originals folder is the reference from the first pass on, read again
// when it changes; one that is not well-formed is none, and the session's first version counts.
TEST_F(Features, TheOriginalsCopyIsTheReference) {
    hooks_ = {fileCheckHooks(check_)};
    const std::string original = "<timecycle>\n <region>\n  <sky_zenith_col_r>1 2 3"
                                 "</sky_zenith_col_r>\n </region>\n</timecycle>\n";
    folder_.write("Glowmender/originals/timecycle/w_rain.xml", original);
    std::string mine = original;
    mine.replace(mine.find("1 2 3"), 5, "1 2");
    folder_.write("Glowmender/timecycle/w_rain.xml", mine);
    run(ReloadCause::key, stepBit(timecycleStep));
    const std::string note =
        "~y~Note:~w~ timecycle\\w_rain.xml line 3: sky_zenith_col_r has 2 values, 3 before";
    EXPECT_EQ(folder_.feed,
              (std::vector<std::string>{"~g~Successfully~w~ reloaded timecycles", note}));

    // The original edited to the modder's shape: the same bytes are no longer noted.
    folder_.write("Glowmender/originals/timecycle/w_rain.xml", mine);
    folder_.feed.clear();
    run(ReloadCause::key, stepBit(timecycleStep));
    EXPECT_EQ(folder_.feed, std::vector<std::string>{"~g~Successfully~w~ reloaded timecycles"});
    EXPECT_TRUE(check_.shapeNotes.empty());

    // Not well-formed: no reference at all, as the checker finds, and a note that says so; the
    // session's first version does not stand in for the copy the modder meant.
    folder_.write("Glowmender/originals/timecycle/w_rain.xml", "<timecycle>");
    folder_.write("Glowmender/timecycle/w_rain.xml", original);
    folder_.feed.clear();
    run(ReloadCause::key, stepBit(timecycleStep));
    const std::string notCompared =
        "timecycle\\w_rain.xml not compared: its copy in Glowmender\\originals is not valid XML "
        "at line 1, column 12: no element found";
    EXPECT_EQ(folder_.feed, (std::vector<std::string>{"~g~Successfully~w~ reloaded timecycles",
                                                      "~y~Note:~w~ " + notCompared}));
    // The panel keeps it as the file's shape note while the copy stays as it is.
    const std::size_t rain = stepFilePaths(timecycleStep).data() - passFilePaths + 6;
    EXPECT_EQ(check_.shapeNotes, (std::multimap<std::size_t, std::string>{{rain, notCompared}}));
    // The original read once per change, not at every pass.
    folder_.reads.clear();
    run(ReloadCause::key, stepBit(timecycleStep));
    EXPECT_EQ(std::count(folder_.reads.begin(), folder_.reads.end(),
                         "Glowmender/originals/timecycle/w_rain.xml"),
              0);

    // The copy gone: the session's first version, `mine`, is the reference.
    folder_.erase("Glowmender/originals/timecycle/w_rain.xml");
    folder_.feed.clear();
    run(ReloadCause::key, stepBit(timecycleStep));
    EXPECT_EQ(folder_.feed,
              (std::vector<std::string>{
                  "~g~Successfully~w~ reloaded timecycles",
                  "~y~Note:~w~ timecycle\\w_rain.xml line 3: sky_zenith_col_r has 3 values, 2 "
                  "before"}));
}

} // namespace
