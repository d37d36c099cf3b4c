// The live-editing tracker: what counts as a change, the quiet window, retries of unreadable
// files, and how passes move the baselines, with tick counts and snapshots passed in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "reload/changes.h"

namespace {

FileSnapshot readable(const std::string& bytes) {
    return snapshotOf(FileState::readable, bytes.data(), bytes.size());
}

const FileSnapshot absentFile{FileState::absent, 0, 0};
const FileSnapshot unreadableFile{FileState::unreadable, 0, 0};

TEST(ChangeComparison, BySizeAndHashOfTheBytes) {
    const FileSnapshot clouds = readable("<clouds/>");
    const Baseline known{true, clouds.size, clouds.hash};
    struct Case {
        const char* name;
        Baseline baseline;
        FileSnapshot now;
        FileChange expected;
    };
    const Case cases[] = {
        {"same bytes (touch, save all)", known, readable("<clouds/>"), FileChange::none},
        {"same size, other bytes", known, readable("<clouds!>"), FileChange::changed},
        {"other size", known, readable("<clouds />"), FileChange::changed},
        {"emptied", known, readable(""), FileChange::changed},
        {"created: no baseline", Baseline{}, readable("<clouds/>"), FileChange::changed},
        {"created empty", Baseline{}, readable(""), FileChange::changed},
        {"deleted", known, absentFile, FileChange::vanished},
        {"absent all along", Baseline{}, absentFile, FileChange::none},
        {"held by its writer", known, unreadableFile, FileChange::unreadable},
        {"held, never seen", Baseline{}, unreadableFile, FileChange::unreadable},
        // A hash that matches while the size differs is still a change.
        {"size alone differs", Baseline{true, clouds.size + 1, clouds.hash}, clouds,
         FileChange::changed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareWithBaseline(c.baseline, c.now), c.expected) << c.name;
    }
}

TEST(ChangeComparison, HashIsXxHash64OfTheContent) {
    // Reference values of XXH64 with seed 0.
    EXPECT_EQ(contentHash("", 0), 0xEF46DB3751D8E999ull);
    EXPECT_EQ(contentHash("abc", 3), 0x44BC2CF5AD770999ull);
    EXPECT_EQ(readable("").hash, 0xEF46DB3751D8E999ull);
    EXPECT_EQ(snapshotOf(FileState::unreadable, "abc", 3).hash, 0u) << "nothing read, no hash";
}

TEST(ChangeComparison, AFileOverTheLimitIsToldByItsEntry) {
    const FileFacts facts{true, fileSizeLimit + 1, 1000, 42};
    const FileSnapshot large = snapshotOfLargeFile(facts);
    EXPECT_EQ(large.state, FileState::readable);
    EXPECT_EQ(large.size, fileSizeLimit + 1);
    const Baseline known{true, large.size, large.hash};
    EXPECT_EQ(compareWithBaseline(known, snapshotOfLargeFile(facts)), FileChange::none);
    FileFacts written = facts;
    written.lastWrite = 1001;
    EXPECT_EQ(compareWithBaseline(known, snapshotOfLargeFile(written)), FileChange::changed)
        << "a write that keeps the size";
    FileFacts other = facts;
    other.identity = 43;
    EXPECT_EQ(compareWithBaseline(known, snapshotOfLargeFile(other)), FileChange::changed)
        << "another file renamed over it";
}

// Three files: 0 and 1 belong to step 2, file 2 to step 5.
class Tracker : public ::testing::Test {
  protected:
    void start(std::vector<FileSnapshot> files, std::uint32_t now) {
        files_ = files;
        startTracking(tracker_, stepOf_, files_.data(), files_.size());
        tracker_.lastScan = now;
    }
    // The steps a scan at `now` finds, the files being as in files_.
    std::uint32_t scan(std::uint32_t now) { return takeScan(tracker_, files_.data(), now); }

    const std::uint8_t stepOf_[3] = {2, 2, 5};
    std::vector<FileSnapshot> files_;
    ChangeTracker tracker_;
};

TEST_F(Tracker, NothingIsDueWithoutANotice) {
    start({readable("a"), readable("b"), absentFile}, 1000);
    for (std::uint32_t now : {1000u, 1300u, 100000u}) {
        EXPECT_FALSE(scanDue(tracker_, now)) << now;
    }
}

TEST_F(Tracker, QuietWindowStartsAgainWithEveryNotice) {
    start({readable("a"), readable("b"), absentFile}, 0);
    // A burst: a notice every 20 ms for 400 ms; nothing is due until 250 ms after the last.
    for (std::uint32_t now = 100; now <= 500; now += 20) {
        noticeChange(tracker_, now);
        EXPECT_FALSE(scanDue(tracker_, now + 19));
    }
    EXPECT_FALSE(scanDue(tracker_, 500 + quietWindowMs - 1));
    EXPECT_TRUE(scanDue(tracker_, 500 + quietWindowMs));
    files_[1] = readable("b2");
    EXPECT_EQ(scan(750), 1u << 2);
    EXPECT_FALSE(scanDue(tracker_, 2000)) << "one scan per quiet window";
}

TEST_F(Tracker, QuietWindowAcrossTheTickCounterWrap) {
    start({readable("a"), readable("b"), absentFile}, 0xFFFFFF00u);
    noticeChange(tracker_, 0xFFFFFFF0u);
    EXPECT_FALSE(scanDue(tracker_, 0x00000010u));
    EXPECT_TRUE(scanDue(tracker_, 0xFFFFFFF0u + quietWindowMs));
}

TEST_F(Tracker, OnlyTheStepsOfChangedFiles) {
    start({readable("a"), readable("b"), absentFile}, 0);
    struct Case {
        const char* name;
        std::vector<FileSnapshot> files;
        std::uint32_t steps;
    };
    const Case cases[] = {
        {"touched: same bytes", {readable("a"), readable("b"), absentFile}, 0},
        {"one file of step 2", {readable("a2"), readable("b"), absentFile}, 1u << 2},
        {"created file of step 5", {readable("a"), readable("b"), readable("w")}, 1u << 5},
        {"both steps", {readable("a"), readable("b2"), readable("w")}, 1u << 2 | 1u << 5},
    };
    for (const Case& c : cases) {
        start({readable("a"), readable("b"), absentFile}, 0);
        files_ = c.files;
        noticeChange(tracker_, 10);
        EXPECT_EQ(scan(300), c.steps) << c.name;
    }
}

TEST_F(Tracker, AChangeStaysAChangeUntilThePassHandsTheFileOver) {
    start({readable("a"), absentFile, absentFile}, 0);
    files_[0] = readable("a2");
    noticeChange(tracker_, 10);
    EXPECT_EQ(scan(300), 1u << 2);
    // The pass did not run the step (say, lens flares incomplete): the next scan still sees it.
    noticeChange(tracker_, 400);
    EXPECT_EQ(scan(700), 1u << 2);
    keepBaseline(tracker_, 0, files_[0]);
    noticeChange(tracker_, 800);
    EXPECT_EQ(scan(1100), 0u) << "handed over (or refused): the new baseline";
}

TEST_F(Tracker, KeyPassCoversAPendingSave) {
    start({readable("a"), readable("b"), absentFile}, 0);
    files_[0] = readable("a2");
    noticeChange(tracker_, 10);
    // The key pass runs before the quiet window ends and hands over what is there now.
    for (std::size_t i = 0; i < files_.size(); ++i) {
        keepBaseline(tracker_, i, files_[i]);
    }
    ASSERT_TRUE(scanDue(tracker_, 260));
    EXPECT_EQ(scan(260), 0u) << "no second pass for the same bytes";
}

TEST_F(Tracker, DeletedFilesRunNothingAndComeBackAsCreated) {
    start({readable("a"), readable("b"), absentFile}, 0);
    files_[0] = absentFile;
    noticeChange(tracker_, 10);
    EXPECT_EQ(scan(300), 0u);
    EXPECT_FALSE(tracker_.baselines[0].known);
    files_[0] = readable("a") /* the very bytes it had */;
    noticeChange(tracker_, 400);
    EXPECT_EQ(scan(700), 1u << 2) << "a deleted file lost its baseline";
}

TEST_F(Tracker, UnreadableFilesAreTriedAgainEveryRetryInterval) {
    start({readable("a"), readable("b"), absentFile}, 0);
    files_[0] = unreadableFile;
    noticeChange(tracker_, 10);
    EXPECT_EQ(scan(260), 0u);
    // No further notice: tried again each interval while it stays unreadable.
    EXPECT_FALSE(scanDue(tracker_, 260 + unreadableRetryMs - 1));
    EXPECT_TRUE(scanDue(tracker_, 260 + unreadableRetryMs));
    EXPECT_EQ(scan(510), 0u);
    EXPECT_TRUE(scanDue(tracker_, 760));
    files_[0] = readable("a3");
    EXPECT_EQ(scan(760), 1u << 2) << "reloaded once it can be read";
    EXPECT_FALSE(scanDue(tracker_, 5000)) << "nothing left to retry";

    // A pass that found it unreadable asks for a retry too, silently.
    foundUnreadable(tracker_, 1);
    EXPECT_TRUE(scanDue(tracker_, 760 + unreadableRetryMs));
    files_[0] = readable("a3");
    keepBaseline(tracker_, 0, files_[0]);
    EXPECT_EQ(scan(1010), 0u) << "held, but not changed: nothing to reload";
}

TEST_F(Tracker, ARetryReadsOnlyTheWaitingFilesAndLeavesTheQuietWindowRunning) {
    start({readable("a"), readable("b"), absentFile}, 0);
    files_[0] = unreadableFile;
    noticeChange(tracker_, 10);
    EXPECT_EQ(scan(260), 0u);
    // File 2 is being written when the retry of file 0 comes round: the retry must neither read
    // it half-written nor use up the quiet window its writes started.
    noticeChange(tracker_, 400);
    files_[0] = readable("a2");
    files_[2] = readable("half");
    ASSERT_TRUE(scanDue(tracker_, 510));
    EXPECT_FALSE(quietSinceNotice(tracker_, 510));
    EXPECT_TRUE(scanReads(tracker_, 0, 510));
    EXPECT_FALSE(scanReads(tracker_, 1, 510));
    EXPECT_FALSE(scanReads(tracker_, 2, 510));
    EXPECT_EQ(scan(510), 1u << 2) << "the file that became readable, and only it";
    keepBaseline(tracker_, 0, files_[0]); // by the save pass of step 2
    EXPECT_FALSE(scanDue(tracker_, 400 + quietWindowMs - 1));
    files_[2] = readable("whole");
    ASSERT_TRUE(scanDue(tracker_, 400 + quietWindowMs));
    EXPECT_TRUE(scanReads(tracker_, 1, 400 + quietWindowMs));
    EXPECT_EQ(scan(400 + quietWindowMs), 1u << 5) << "the written file, once whole";
}

TEST_F(Tracker, PassesMoveBaselinesOfTrackedFilesOnly) {
    start({readable("a"), readable("b"), absentFile}, 0);
    foundAbsent(tracker_, 0);
    EXPECT_FALSE(tracker_.baselines[0].known);
    keepBaseline(tracker_, 7, readable("x")); // no such file: ignored
    foundAbsent(tracker_, 7);
    foundUnreadable(tracker_, 7);
    EXPECT_TRUE(tracker_.baselines[1].known);
}

} // namespace
