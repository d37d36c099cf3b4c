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
    const FileFacts facts{true, fileSizeLimit + 1, 1000, 1000, 42};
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
    other.fileIndex = 43;
    EXPECT_EQ(compareWithBaseline(known, snapshotOfLargeFile(other)), FileChange::changed)
        << "another file renamed over it";
    FileFacts copied = facts;
    copied.changeTime = 1002;
    EXPECT_EQ(compareWithBaseline(known, snapshotOfLargeFile(copied)), FileChange::changed)
        << "copied over, keeping the size and the last-write time";
}

FileFacts factsOf(const FileSnapshot& snapshot, std::uint64_t write = 1) {
    return {snapshot.state != FileState::absent, snapshot.size, write, write, 7};
}

// Three files, each with a quiet window of its own.
class Tracker : public ::testing::Test {
  protected:
    void start(std::vector<FileSnapshot> files, std::uint32_t now) {
        files_ = files;
        std::vector<FileFacts> facts;
        for (const FileSnapshot& file : files_) {
            facts.push_back(factsOf(file));
        }
        startTracking(tracker_, files_.data(), facts.data(), files_.size(), now);
    }
    // The changed files a scan at `now` of the files due then finds, the files being as in files_.
    std::uint32_t scan(std::uint32_t now) {
        std::vector<FileFacts> facts;
        for (const FileSnapshot& file : files_) {
            facts.push_back(factsOf(file));
        }
        return takeScan(tracker_, filesDue(tracker_, now), files_.data(), facts.data(), now)
            .changed;
    }

    std::vector<FileSnapshot> files_;
    ChangeTracker tracker_;
};

TEST_F(Tracker, NothingIsDueWithoutANotice) {
    start({readable("a"), readable("b"), absentFile}, 1000);
    for (std::uint32_t now : {1000u, 1300u, 100000u}) {
        EXPECT_EQ(filesDue(tracker_, now), 0u) << now;
    }
}

TEST_F(Tracker, EachFilesQuietWindowStartsAgainWithItsOwnNotices) {
    start({readable("a"), readable("b"), absentFile}, 0);
    // File 1 is rewritten every 20 ms for 400 ms; file 0 is saved once in the middle of it. File 0
    // is due 250 ms after its own notice, whatever file 1 does.
    bool fileZeroRead = false;
    for (std::uint32_t now = 100; now <= 500; now += 20) {
        noticeChange(tracker_, 1, now);
        if (now == 200) {
            noticeChange(tracker_, 0, now);
        }
        const std::uint32_t due = filesDue(tracker_, now + 19);
        EXPECT_EQ(due & 2u, 0u) << now;
        EXPECT_EQ(due & 1u, !fileZeroRead && now + 19 >= 200 + quietWindowMs ? 1u : 0u) << now;
        if ((due & 1u) != 0 && !fileZeroRead) {
            files_[0] = readable("a2");
            EXPECT_EQ(scan(now + 19), 1u) << "file 0 alone, while file 1 goes on changing";
            fileZeroRead = true;
        }
    }
    EXPECT_TRUE(fileZeroRead);
    EXPECT_EQ(filesDue(tracker_, 500 + quietWindowMs - 1), 0u);
    EXPECT_EQ(filesDue(tracker_, 500 + quietWindowMs), 2u);
    files_[1] = readable("b2");
    EXPECT_EQ(scan(750), 2u);
    EXPECT_EQ(filesDue(tracker_, 2000), 0u) << "one read per quiet window";
}

TEST_F(Tracker, QuietWindowAcrossTheTickCounterWrap) {
    start({readable("a"), readable("b"), absentFile}, 0xFFFFFF00u);
    noticeChange(tracker_, 2, 0xFFFFFFF0u);
    EXPECT_EQ(filesDue(tracker_, 0x00000010u), 0u);
    EXPECT_EQ(filesDue(tracker_, 0xFFFFFFF0u + quietWindowMs), 4u);
}

TEST_F(Tracker, OnlyFilesWithOtherBytesCount) {
    struct Case {
        const char* name;
        std::vector<FileSnapshot> files;
        std::uint32_t changed;
    };
    const Case cases[] = {
        {"touched: same bytes", {readable("a"), readable("b"), absentFile}, 0},
        {"one file", {readable("a2"), readable("b"), absentFile}, 1u},
        {"a file created", {readable("a"), readable("b"), readable("w")}, 4u},
        {"two", {readable("a"), readable("b2"), readable("w")}, 6u},
    };
    for (const Case& c : cases) {
        start({readable("a"), readable("b"), absentFile}, 0);
        files_ = c.files;
        for (std::size_t i = 0; i < 3; ++i) {
            noticeChange(tracker_, i, 10);
        }
        EXPECT_EQ(scan(300), c.changed) << c.name;
    }
}

TEST_F(Tracker, AChangeStaysAChangeUntilThePassHandsTheFileOver) {
    start({readable("a"), absentFile, absentFile}, 0);
    files_[0] = readable("a2");
    noticeChange(tracker_, 0, 10);
    EXPECT_EQ(scan(300), 1u);
    // The pass did not run the step (say, lens flares incomplete): the next scan still sees it.
    noticeChange(tracker_, 0, 400);
    EXPECT_EQ(scan(700), 1u);
    keepBaseline(tracker_, 0, files_[0]);
    noticeChange(tracker_, 0, 800);
    EXPECT_EQ(scan(1100), 0u) << "handed over (or refused): the new baseline";
}

TEST_F(Tracker, KeyPassCoversAPendingSave) {
    start({readable("a"), readable("b"), absentFile}, 0);
    files_[0] = readable("a2");
    noticeChange(tracker_, 0, 10);
    // The key pass runs before the quiet window ends and hands over what is there now.
    for (std::size_t i = 0; i < files_.size(); ++i) {
        keepBaseline(tracker_, i, files_[i]);
    }
    ASSERT_EQ(filesDue(tracker_, 260), 1u);
    EXPECT_EQ(scan(260), 0u) << "no second pass for the same bytes";
}

TEST_F(Tracker, DeletedFilesAreToldAndComeBackAsCreated) {
    start({readable("a"), readable("b"), absentFile}, 0);
    files_[0] = absentFile;
    noticeChange(tracker_, 0, 10);
    std::vector<FileFacts> facts(3);
    const ScanResult deleted = takeScan(tracker_, 1u, files_.data(), facts.data(), 300);
    EXPECT_EQ(deleted.changed, 0u);
    EXPECT_EQ(deleted.vanished, 1u);
    EXPECT_FALSE(tracker_.files[0].baseline.known);
    files_[0] = readable("a") /* the very bytes it had */;
    noticeChange(tracker_, 0, 400);
    EXPECT_EQ(scan(700), 1u) << "a deleted file lost its baseline";
}

TEST_F(Tracker, UnreadableFilesAreTriedAgainEveryRetryIntervalAndAloneOnTheirOwn) {
    start({readable("a"), readable("b"), absentFile}, 0);
    files_[0] = unreadableFile;
    noticeChange(tracker_, 0, 10);
    EXPECT_EQ(scan(260), 0u);
    // File 2 is being written when the retry of file 0 comes round: the retry must neither read
    // it half-written nor use up the quiet window its writes started.
    noticeChange(tracker_, 2, 400);
    EXPECT_EQ(filesDue(tracker_, 260 + unreadableRetryMs - 1), 0u);
    EXPECT_EQ(filesDue(tracker_, 260 + unreadableRetryMs), 1u) << "the retry reads file 0 alone";
    EXPECT_EQ(scan(510), 0u);
    files_[0] = readable("a2");
    files_[2] = readable("half");
    EXPECT_EQ(filesDue(tracker_, 600), 0u);
    EXPECT_EQ(filesDue(tracker_, 400 + quietWindowMs), 4u) << "file 2 once quiet, not file 0 yet";
    files_[2] = readable("whole");
    EXPECT_EQ(scan(400 + quietWindowMs), 4u) << "the written file, once whole";
    EXPECT_EQ(filesDue(tracker_, 760), 1u);
    EXPECT_EQ(scan(760), 1u) << "reloaded once it can be read";
    EXPECT_EQ(filesDue(tracker_, 5000), 0u) << "nothing left to retry";

    // A pass that found a file unreadable asks for a retry too; a notice for it waits for quiet.
    foundUnreadable(tracker_, 1, 1000);
    noticeChange(tracker_, 1, 1100);
    EXPECT_EQ(filesDue(tracker_, 1000 + unreadableRetryMs), 0u) << "it is being written";
    EXPECT_EQ(filesDue(tracker_, 1100 + quietWindowMs), 2u);
}

TEST_F(Tracker, AnEntryThatChangedWithoutANoticeCountsAsOne) {
    start({readable("a"), readable("b"), absentFile}, 0);
    EXPECT_FALSE(factsCheckDue(tracker_, factsCheckMs - 1));
    ASSERT_TRUE(factsCheckDue(tracker_, factsCheckMs));
    compareFacts(tracker_, 0, factsOf(readable("a")), factsCheckMs);
    compareFacts(tracker_, 1, factsOf(readable("b"), 2), factsCheckMs); // written, same size
    factsChecked(tracker_, factsCheckMs);
    EXPECT_FALSE(factsCheckDue(tracker_, factsCheckMs + 1));
    EXPECT_EQ(filesDue(tracker_, factsCheckMs + quietWindowMs), 2u);
}

TEST_F(Tracker, PassesMoveBaselinesOfTrackedFilesOnly) {
    start({readable("a"), readable("b"), absentFile}, 0);
    foundAbsent(tracker_, 0);
    EXPECT_FALSE(tracker_.files[0].baseline.known);
    keepBaseline(tracker_, 7, readable("x")); // no such file: ignored
    foundAbsent(tracker_, 7);
    foundUnreadable(tracker_, 7, 0);
    noticeChange(tracker_, 7, 0);
    EXPECT_TRUE(tracker_.files[1].baseline.known);
    EXPECT_EQ(filesDue(tracker_, 1000), 0u);
}

} // namespace
