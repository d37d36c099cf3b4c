#include "reload/liveediting.h"

#include <string>

#include "text/names.h"

namespace {

static_assert(passFileCount <= trackedFileLimit, "every file the pass tests is tracked");

// A file as the tracker compares it, and its entry. One over the size limit is told by its entry
// alone: reading and hashing it would cost a frame on every change to it.
FileSnapshot snapshotOfFile(const FolderAccess& folder, const char* path, FileFacts& facts) {
    facts = folder.factsOf(path);
    if (facts.present && facts.size > fileSizeLimit) {
        const FileState state = folder.testFile(path);
        return state == FileState::readable ? snapshotOfLargeFile(facts)
                                            : FileSnapshot{state, 0, 0};
    }
    std::string bytes;
    const FileState state = folder.readFile(path, bytes, fileSizeLimit + 1);
    if (state == FileState::readable && bytes.size() > fileSizeLimit) {
        facts = folder.factsOf(path);
        return snapshotOfLargeFile(facts);
    }
    return snapshotOf(state, bytes.data(), bytes.size());
}

// The pass file of a plugin-relative path, or passFileCount for a name no pass reloads.
std::size_t passFileOf(const std::string& path) {
    for (std::size_t i = 0; i < passFileCount; ++i) {
        if (sameName(path, passFiles[i].path)) {
            return i;
        }
    }
    return passFileCount;
}

void fileTested(void* user, const ReloadPass& pass, const FileHandOver& file) {
    // The game's own files are not what a baseline records.
    if (pass.mode != ReloadMode::pluginFiles) {
        return;
    }
    LiveEditing& live = *static_cast<LiveEditing*>(user);
    ChangeTracker& tracker = live.tracker;
    const std::size_t index = file.file->index;
    switch (file.fate) {
    case FileFate::absent:
        foundAbsent(tracker, index);
        break;
    case FileFate::unreadable:
        foundUnreadable(tracker, index, pass.host->tickCount());
        break;
    case FileFate::refused:
    case FileFate::handedOver:
        // A pass never reads a file over the limit; its baseline is its entry, as a scan sees it.
        if (file.overLimit) {
            FileFacts facts;
            keepBaseline(tracker, index, snapshotOfFile(pass.host->folder, file.file->path, facts));
        } else if (file.bytes != nullptr) {
            keepBaseline(tracker, index,
                         snapshotOf(FileState::readable, file.bytes->data(), file.bytes->size()));
        }
        break;
    case FileFate::heldBack:
    case FileFate::kept:
        break;
    }
}

// A file a save pass read whose entry is not the one last looked at (for a saved file: as it was
// found quiet, just before): written since, so its notice is still on its way. It counts as
// noticed now, and its own pass hands it over once quiet.
bool holdsBack(void* user, const ReloadPass& pass, const FileHandOver& file) {
    ChangeTracker& tracker = static_cast<LiveEditing*>(user)->tracker;
    const std::size_t index = file.file->index;
    compareFacts(tracker, index, pass.host->folder.factsOf(file.file->path),
                 pass.host->tickCount());
    return tracker.files[index].noticed;
}

} // namespace

ReloadHooks liveEditingHooks(LiveEditing& live) {
    ReloadHooks hooks;
    hooks.user = &live;
    hooks.readsBytes = true;
    hooks.fileTested = fileTested;
    hooks.holdsBack = holdsBack;
    return hooks;
}

void startLiveEditing(LiveEditing& live, const Host& host, std::uint32_t now) {
    FileSnapshot snapshots[passFileCount];
    FileFacts facts[passFileCount];
    for (std::size_t i = 0; i < passFileCount; ++i) {
        snapshots[i] = snapshotOfFile(host.folder, passFiles[i].path, facts[i]);
    }
    startTracking(live.tracker, snapshots, facts, passFileCount, now);
    live.started = true;
}

// The entry as the notice finds it: once the file is quiet, its read must find the same, or it
// was written after the notice, whose own may not have come yet.
void notice(LiveEditing& live, const FolderAccess& folder, std::size_t file, std::uint32_t now) {
    noticeChange(live.tracker, file, now);
    factsNoticed(live.tracker, file, folder.factsOf(passFiles[file].path));
}

void takeNotices(LiveEditing& live, const FolderAccess& folder, const FolderNotices& notices,
                 std::uint32_t now) {
    if (notices.everything) {
        for (std::size_t i = 0; i < passFileCount; ++i) {
            notice(live, folder, i, now);
        }
    }
    bool others = notices.everything;
    for (const std::string& path : notices.paths) {
        const std::size_t file = passFileOf(path);
        if (file < passFileCount) {
            notice(live, folder, file, now);
        } else {
            others = true;
        }
    }
    if (others) {
        live.otherNamesNoticed = true;
        live.lastOtherNotice = now;
    }
}

bool anythingPending(const LiveEditing& live) {
    if (live.otherNamesNoticed) {
        return true;
    }
    for (std::size_t i = 0; i < live.tracker.fileCount; ++i) {
        if (live.tracker.files[i].noticed || live.tracker.files[i].retrying) {
            return true;
        }
    }
    return false;
}

bool saveWaiting(const LiveEditing& live) {
    for (std::size_t i = 0; i < live.tracker.fileCount; ++i) {
        if (live.tracker.files[i].noticed) {
            return true;
        }
    }
    return false;
}

LivePoll pollLiveEditing(LiveEditing& live, const Host& host, std::uint32_t now) {
    LivePoll poll;
    if (!live.started) {
        return poll;
    }
    ChangeTracker& tracker = live.tracker;
    if (factsCheckDue(tracker, now)) {
        for (std::size_t i = 0; i < tracker.fileCount; ++i) {
            // Only present files: a file made anew tells of itself.
            if (tracker.files[i].facts.present) {
                compareFacts(tracker, i, host.folder.factsOf(passFiles[i].path), now);
            }
        }
        factsChecked(tracker, now);
    }
    if (live.otherNamesNoticed && now - live.lastOtherNotice >= quietWindowMs) {
        live.otherNamesNoticed = false;
        poll.otherNames = true;
    }
    std::uint32_t due = filesDue(tracker, now);
    if (due == 0) {
        return poll;
    }
    FileSnapshot snapshots[trackedFileLimit];
    FileFacts facts[trackedFileLimit];
    for (std::size_t i = 0; i < tracker.fileCount; ++i) {
        if ((due & (std::uint32_t{1} << i)) != 0) {
            snapshots[i] = snapshotOfFile(host.folder, passFiles[i].path, facts[i]);
            // Quiet by its notices, or due for a retry, but written since its entry was last
            // looked at (the write's notice still on its way): it waits for its own window.
            if (compareFacts(tracker, i, facts[i], now)) {
                due &= ~(std::uint32_t{1} << i);
            }
        }
    }
    const ScanResult scan = takeScan(tracker, due, snapshots, facts, now);
    poll.changed = scan.changed;
    poll.vanished = scan.vanished;
    for (std::size_t i = 0; i < passFileCount; ++i) {
        if ((scan.changed & fileBit(i)) != 0) {
            poll.steps |= stepBit(stepOfFile(i));
        }
        // Another file of a step that runs now may be half-written: its own pass comes later.
        if (i < tracker.fileCount && tracker.files[i].noticed) {
            poll.writing |= fileBit(i);
        }
    }
    return poll;
}
