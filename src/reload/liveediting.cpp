#include "reload/liveediting.h"

#include <string>

namespace {

static_assert(passFileCount <= trackedFileLimit, "every file the pass tests is tracked");

// A file as the tracker compares it. One over the size limit is told by its entry alone: reading
// and hashing it would cost a frame on every change anywhere in the folder.
FileSnapshot snapshotOfFile(const FolderAccess& folder, const char* path) {
    const FileFacts facts = folder.factsOf(path);
    if (facts.present && facts.size > fileSizeLimit) {
        const FileState state = folder.testFile(path);
        return state == FileState::readable ? snapshotOfLargeFile(facts)
                                            : FileSnapshot{state, 0, 0};
    }
    std::string bytes;
    const FileState state = folder.readFile(path, bytes, fileSizeLimit + 1);
    if (state == FileState::readable && bytes.size() > fileSizeLimit) {
        return snapshotOfLargeFile(folder.factsOf(path));
    }
    return snapshotOf(state, bytes.data(), bytes.size());
}

void fileTested(void* user, const ReloadPass& pass, const FileHandOver& file) {
    // The game's own files are not what a baseline records.
    if (pass.mode != ReloadMode::pluginFiles) {
        return;
    }
    ChangeTracker& tracker = static_cast<LiveEditing*>(user)->tracker;
    const std::size_t index = file.file->index;
    switch (file.fate) {
    case FileFate::absent:
        foundAbsent(tracker, index);
        break;
    case FileFate::unreadable:
        foundUnreadable(tracker, index);
        break;
    case FileFate::refused:
    case FileFate::handedOver:
        if (file.bytes == nullptr) {
            break;
        }
        // A pass reads no more than the limit; the baseline of a larger file is its entry, as a
        // scan sees it.
        if (file.bytes->size() > fileSizeLimit) {
            keepBaseline(tracker, index, snapshotOfFile(pass.host->folder, file.file->path));
        } else {
            keepBaseline(tracker, index,
                         snapshotOf(FileState::readable, file.bytes->data(), file.bytes->size()));
        }
        break;
    case FileFate::heldBack:
        break;
    }
}

} // namespace

ReloadHooks liveEditingHooks(LiveEditing& live) {
    ReloadHooks hooks;
    hooks.user = &live;
    hooks.readsBytes = true;
    hooks.fileTested = fileTested;
    return hooks;
}

void startLiveEditing(LiveEditing& live, const Host& host, std::uint32_t now) {
    std::uint8_t stepOf[passFileCount] = {};
    FileSnapshot scan[passFileCount];
    for (std::size_t i = 0; i < passFileCount; ++i) {
        stepOf[i] = static_cast<std::uint8_t>(stepOfFile(i));
        scan[i] = snapshotOfFile(host.folder, passFiles[i].path);
    }
    startTracking(live.tracker, stepOf, scan, passFileCount);
    live.tracker.lastScan = now;
    live.started = true;
}

LivePoll pollLiveEditing(LiveEditing& live, const Host& host, std::uint32_t now, bool noticed) {
    LivePoll poll;
    if (!live.started) {
        return poll;
    }
    ChangeTracker& tracker = live.tracker;
    if (noticed) {
        noticeChange(tracker, now);
    }
    if (!scanDue(tracker, now)) {
        return poll;
    }
    // Only the files a scan due now looks at are read; the others' snapshots are not used.
    FileSnapshot scan[trackedFileLimit];
    for (std::size_t i = 0; i < tracker.fileCount; ++i) {
        if (scanReads(tracker, i, now)) {
            scan[i] = snapshotOfFile(host.folder, passFiles[i].path);
        }
    }
    const bool quiet = quietSinceNotice(tracker, now);
    poll.changed = takeScan(tracker, scan, now);
    poll.otherNamesOnly = quiet && poll.changed == 0;
    return poll;
}
