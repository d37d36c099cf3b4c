// The pass's features as the script wires them, on an in-memory folder: the file check, live
// editing's bookkeeping and the reload log, each alone and all together in the script's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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
        takeNotices(live_, notices, now);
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
    hooks_ = {copiesHooks(copies_), liveEditingHooks(live_)};
    startCopies(copies_, folder_.host().folder);
    folder_.write("Glowmender/clouds.xml", "<c/>");
    folder_.write("Glowmender/lensflare_t.xml", "<t/>");
    startLiveEditing(live_, folder_.host(), 1000);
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
    // A file changed behind the folder's back (a link's target) is seen within a second.
    folder_.write("Glowmender/clouds.xml", "<c linked/>");
    std::uint32_t seen = 0;
    for (std::uint32_t now = 5000; now < 7000 && seen == 0; now += 50) {
        seen = poll(now).steps == stepBit(cloudsStep) ? now : 0;
    }
    EXPECT_GT(seen, 5000u);
    EXPECT_LE(seen, 5000 + factsCheckMs + quietWindowMs + 50);
}

TEST_F(Features, ASaveOfOneTimecycleReadsThatOneAndKeepsTheOthers) {
    hooks_ = {copiesHooks(copies_), liveEditingHooks(live_)};
    startCopies(copies_, folder_.host().folder);
    folder_.write("Glowmender/timecycle/w_clear.xml", "<clear/>");
    folder_.write("Glowmender/timecycle/w_rain.xml", "<rain/>");
    startLiveEditing(live_, folder_.host(), 1000);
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

} // namespace
