#include "reload/changes.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

std::uint64_t contentHash(const void* bytes, std::size_t size) {
    return XXH64(bytes, size, 0);
}

FileSnapshot snapshotOf(FileState state, const void* bytes, std::size_t size) {
    FileSnapshot snapshot;
    snapshot.state = state;
    if (state == FileState::readable) {
        snapshot.size = size;
        snapshot.hash = contentHash(bytes, size);
    }
    return snapshot;
}

FileSnapshot snapshotOfLargeFile(const FileFacts& facts) {
    const std::uint64_t stamp[3] = {facts.lastWrite, facts.changeTime, facts.fileIndex};
    return FileSnapshot{FileState::readable, facts.size, contentHash(stamp, sizeof stamp)};
}

FileChange compareWithBaseline(const Baseline& baseline, const FileSnapshot& snapshot) {
    switch (snapshot.state) {
    case FileState::absent:
        return baseline.known ? FileChange::vanished : FileChange::none;
    case FileState::unreadable:
        return FileChange::unreadable;
    case FileState::readable:
        break;
    }
    if (!baseline.known || baseline.size != snapshot.size || baseline.hash != snapshot.hash) {
        return FileChange::changed;
    }
    return FileChange::none;
}

void startTracking(ChangeTracker& tracker, const FileSnapshot* snapshots, const FileFacts* facts,
                   std::size_t count, std::uint32_t now) {
    tracker = ChangeTracker{};
    tracker.fileCount = count < trackedFileLimit ? count : trackedFileLimit;
    for (std::size_t i = 0; i < tracker.fileCount; ++i) {
        keepBaseline(tracker, i, snapshots[i]);
        tracker.files[i].retrying = false;
        tracker.files[i].facts = facts[i];
    }
    tracker.lastFactsCheck = now;
}

void noticeChange(ChangeTracker& tracker, std::size_t file, std::uint32_t now) {
    if (file < tracker.fileCount) {
        tracker.files[file].noticed = true;
        tracker.files[file].lastNotice = now;
    }
}

std::uint32_t filesDue(const ChangeTracker& tracker, std::uint32_t now) {
    std::uint32_t due = 0;
    for (std::size_t i = 0; i < tracker.fileCount; ++i) {
        const TrackedFile& file = tracker.files[i];
        const bool quiet = file.noticed && now - file.lastNotice >= quietWindowMs;
        // A file still inside its window is not read, retried or not: it is being written.
        const bool retry =
            file.retrying && !file.noticed && now - file.lastRead >= unreadableRetryMs;
        if (quiet || retry) {
            due |= std::uint32_t{1} << i;
        }
    }
    return due;
}

bool factsCheckDue(const ChangeTracker& tracker, std::uint32_t now) {
    return now - tracker.lastFactsCheck >= factsCheckMs;
}

bool compareFacts(ChangeTracker& tracker, std::size_t file, const FileFacts& facts,
                  std::uint32_t now) {
    if (file >= tracker.fileCount || tracker.files[file].facts == facts) {
        return false;
    }
    tracker.files[file].facts = facts;
    noticeChange(tracker, file, now);
    return true;
}

void factsChecked(ChangeTracker& tracker, std::uint32_t now) {
    tracker.lastFactsCheck = now;
}

void factsNoticed(ChangeTracker& tracker, std::size_t file, const FileFacts& facts) {
    if (file < tracker.fileCount) {
        tracker.files[file].facts = facts;
    }
}

ScanResult takeScan(ChangeTracker& tracker, std::uint32_t read, const FileSnapshot* snapshots,
                    const FileFacts* facts, std::uint32_t now) {
    ScanResult result;
    for (std::size_t i = 0; i < tracker.fileCount; ++i) {
        if ((read & (std::uint32_t{1} << i)) == 0) {
            continue;
        }
        TrackedFile& file = tracker.files[i];
        file.noticed = false;
        file.retrying = false;
        file.lastRead = now;
        file.facts = facts[i];
        switch (compareWithBaseline(file.baseline, snapshots[i])) {
        case FileChange::none:
            break;
        case FileChange::changed:
            result.changed |= std::uint32_t{1} << i;
            break;
        case FileChange::vanished:
            file.baseline = Baseline{};
            result.vanished |= std::uint32_t{1} << i;
            break;
        case FileChange::unreadable:
            file.retrying = true;
            break;
        }
    }
    return result;
}

void keepBaseline(ChangeTracker& tracker, std::size_t file, const FileSnapshot& snapshot) {
    if (file >= tracker.fileCount) {
        return;
    }
    if (snapshot.state == FileState::readable) {
        tracker.files[file].baseline = Baseline{true, snapshot.size, snapshot.hash};
        tracker.files[file].retrying = false;
    } else if (snapshot.state == FileState::absent) {
        foundAbsent(tracker, file);
    } else {
        foundUnreadable(tracker, file, tracker.files[file].lastRead);
    }
}

void foundAbsent(ChangeTracker& tracker, std::size_t file) {
    if (file < tracker.fileCount) {
        tracker.files[file].baseline = Baseline{};
        tracker.files[file].retrying = false;
    }
}

void foundUnreadable(ChangeTracker& tracker, std::size_t file, std::uint32_t now) {
    if (file < tracker.fileCount) {
        tracker.files[file].retrying = true;
        tracker.files[file].lastRead = now;
    }
}
