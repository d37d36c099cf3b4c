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
    const std::uint64_t stamp[2] = {facts.lastWrite, facts.identity};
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

void startTracking(ChangeTracker& tracker, const std::uint8_t* stepOf, const FileSnapshot* now,
                   std::size_t count) {
    tracker = ChangeTracker{};
    tracker.fileCount = count < trackedFileLimit ? count : trackedFileLimit;
    for (std::size_t i = 0; i < tracker.fileCount; ++i) {
        tracker.stepOf[i] = stepOf[i];
        keepBaseline(tracker, i, now[i]);
        tracker.retrying[i] = false;
    }
}

void noticeChange(ChangeTracker& tracker, std::uint32_t now) {
    tracker.changeNoticed = true;
    tracker.lastNotice = now;
}

bool quietSinceNotice(const ChangeTracker& tracker, std::uint32_t now) {
    return tracker.changeNoticed && now - tracker.lastNotice >= quietWindowMs;
}

bool scanDue(const ChangeTracker& tracker, std::uint32_t now) {
    if (quietSinceNotice(tracker, now)) {
        return true;
    }
    if (now - tracker.lastScan < unreadableRetryMs) {
        return false;
    }
    for (std::size_t i = 0; i < tracker.fileCount; ++i) {
        if (tracker.retrying[i]) {
            return true;
        }
    }
    return false;
}

bool scanReads(const ChangeTracker& tracker, std::size_t file, std::uint32_t now) {
    return file < tracker.fileCount && (quietSinceNotice(tracker, now) || tracker.retrying[file]);
}

std::uint32_t takeScan(ChangeTracker& tracker, const FileSnapshot* scan, std::uint32_t now) {
    const bool whole = quietSinceNotice(tracker, now);
    if (whole) {
        tracker.changeNoticed = false;
    }
    tracker.lastScan = now;
    std::uint32_t steps = 0;
    for (std::size_t i = 0; i < tracker.fileCount; ++i) {
        if (!whole && !tracker.retrying[i]) {
            continue;
        }
        tracker.retrying[i] = false;
        switch (compareWithBaseline(tracker.baselines[i], scan[i])) {
        case FileChange::none:
            break;
        case FileChange::changed:
            steps |= std::uint32_t{1} << tracker.stepOf[i];
            break;
        case FileChange::vanished:
            tracker.baselines[i] = Baseline{};
            break;
        case FileChange::unreadable:
            tracker.retrying[i] = true;
            break;
        }
    }
    return steps;
}

void keepBaseline(ChangeTracker& tracker, std::size_t file, const FileSnapshot& snapshot) {
    if (file >= tracker.fileCount) {
        return;
    }
    if (snapshot.state == FileState::readable) {
        tracker.baselines[file] = Baseline{true, snapshot.size, snapshot.hash};
        tracker.retrying[file] = false;
    } else if (snapshot.state == FileState::absent) {
        foundAbsent(tracker, file);
    } else {
        foundUnreadable(tracker, file);
    }
}

void foundAbsent(ChangeTracker& tracker, std::size_t file) {
    if (file < tracker.fileCount) {
        tracker.baselines[file] = Baseline{};
        tracker.retrying[file] = false;
    }
}

void foundUnreadable(ChangeTracker& tracker, std::size_t file) {
    if (file < tracker.fileCount) {
        tracker.retrying[file] = true;
    }
}
