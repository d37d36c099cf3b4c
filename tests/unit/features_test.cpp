// The pass's features as the script wires them, on an in-memory folder: the file check, live
// editing's bookkeeping and the reload log, each alone and all together in the script's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_game.h"
#include "game/redirect.h"
#include "memory_host.h"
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
    EXPECT_EQ(entries[0], "INFO Reload (save): visualsettings.dat failed, <t>\n");
    EXPECT_EQ(entries[1], "INFO Reload (save): watertune.xml in use or unreadable\n");
    EXPECT_EQ(entries[2], "INFO Reload (save): clouds.xml ok, <t>\n");
    EXPECT_EQ(
        entries[3].rfind("INFO Reload (save): timecycle\\w_clear.xml not valid XML (line 1", 0),
        0u);
    EXPECT_EQ(
        entries[4].rfind("INFO Reload (save): timecycle\\w_rain.xml not valid XML (line 1", 0), 0u);
    EXPECT_EQ(entries[5], "INFO Reload (save): timecycles ok, <t>\n");
    // Four steps had entries; the visual settings, the water tune and the timecycles (two refused
    // files, one step) failed.
    EXPECT_EQ(entries[6], "INFO Reload (save) done: 4 steps, 3 failed, <t>\n");
}

TEST_F(Features, LiveEditingFindsSavedFilesOnceTheFolderIsQuiet) {
    hooks_ = {liveEditingHooks(live_)};
    folder_.write("Glowmender/clouds.xml", "<c/>");
    folder_.write("Glowmender/lensflare_t.xml", "<t/>");
    startLiveEditing(live_, folder_.host(), 1000);
    EXPECT_EQ(pollLiveEditing(live_, folder_.host(), 1100, false).changed, 0u) << "no notice";

    folder_.write("Glowmender/clouds.xml", "<c edited/>");
    EXPECT_EQ(pollLiveEditing(live_, folder_.host(), 1200, true).changed, 0u);
    EXPECT_EQ(pollLiveEditing(live_, folder_.host(), 1200 + quietWindowMs - 1, false).changed, 0u)
        << "inside the quiet window";
    EXPECT_EQ(pollLiveEditing(live_, folder_.host(), 1200 + quietWindowMs, false).changed,
              stepBit(cloudsStep));
    run(ReloadCause::save, stepBit(cloudsStep));

    // A file of the last step, then one of no step: the last step once, then nothing.
    folder_.write("Glowmender/lensflare_t.xml", "<t edited/>");
    EXPECT_EQ(pollLiveEditing(live_, folder_.host(), 2000, true).changed, 0u);
    EXPECT_EQ(pollLiveEditing(live_, folder_.host(), 2000 + quietWindowMs, false).changed,
              stepBit(lensFlareStep));
    run(ReloadCause::save, stepBit(lensFlareStep)); // heldBack: two lens flares are missing
    folder_.write("Glowmender/notes.txt", "x");
    EXPECT_EQ(pollLiveEditing(live_, folder_.host(), 3000, true).changed, 0u);
    const LivePoll quiet = pollLiveEditing(live_, folder_.host(), 3000 + quietWindowMs, false);
    EXPECT_EQ(quiet.changed, stepBit(lensFlareStep))
        << "a file the game was not handed is still changed";
    EXPECT_FALSE(quiet.otherNamesOnly);

    // The save pass keeps what it handed over as the baseline: the same bytes are no change.
    folder_.write("Glowmender/clouds.xml", "<c edited/>");
    pollLiveEditing(live_, folder_.host(), 4000, true);
    const LivePoll same = pollLiveEditing(live_, folder_.host(), 4000 + quietWindowMs, false);
    EXPECT_EQ(same.changed & stepBit(cloudsStep), 0u);
}

TEST_F(Features, AllTogetherInTheScriptsOrder) {
    hooks_ = {fileCheckHooks(check_), liveEditingHooks(live_), reloadLogHooks(log_)};
    folder_.write("Glowmender/clouds.xml", "<c/>");
    startLiveEditing(live_, folder_.host(), 1000);
    folder_.write("Glowmender/clouds.xml", "<c");
    pollLiveEditing(live_, folder_.host(), 1000, true);
    const StepMask changed =
        pollLiveEditing(live_, folder_.host(), 1000 + quietWindowMs, false).changed;
    ASSERT_EQ(changed, stepBit(cloudsStep));
    run(ReloadCause::save, changed);
    EXPECT_EQ(game_.calls, std::vector<std::string>{}) << "refused";
    // A refusal is a baseline too: an unrelated save does not bring it back.
    folder_.write("Glowmender/notes.txt", "x");
    pollLiveEditing(live_, folder_.host(), 2000, true);
    const LivePoll later = pollLiveEditing(live_, folder_.host(), 2000 + quietWindowMs, false);
    EXPECT_EQ(later.changed, 0u);
    EXPECT_TRUE(later.otherNamesOnly);
    const std::vector<std::string> entries = logEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], "INFO Reload (save) done: 1 steps, 1 failed, <t>\n");
}

} // namespace
