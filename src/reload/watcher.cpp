#include "reload/watcher.h"

#include <windows.h>

#include <fstream>
#include <string>

#include "reload/changes.h"
#include "reload/diagnosis.h"
#include "reload/modfiles.h"
#include "reload/stepfiles.h"

namespace {

// One folder watched on its own: under Wine a watch of a whole subtree reports only its top
// folder, so the plugin folder and its timecycle folder get a plain watch each.
struct FolderWatch {
    std::wstring path;
    HANDLE notice = INVALID_HANDLE_VALUE;
    // Which folder object is watched, so one deleted and made again under the same name is told
    // apart from the one the watch still names.
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
};

struct LiveEditing {
    bool started = false;
    FolderWatch folder;
    FolderWatch timecycle;
    std::uint32_t lastPoll = 0;
    std::uint32_t lastCheck = 0; // folders looked for, or checked for being the same ones
    ChangeTracker tracker;
    std::size_t firstFileOf[reloadStepCount] = {}; // each step's first file in passFilePaths
};

// Script context only.
LiveEditing live;

constexpr std::size_t passReadLimit = 16u << 20;

static_assert(passFileCount <= trackedFileLimit, "every file the pass tests is tracked");

bool folderIdentity(const std::wstring& path, DWORD& volume, DWORD& high, DWORD& low) {
    HANDLE folder = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(folder, &information) != 0 &&
                       (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    CloseHandle(folder);
    if (known) {
        volume = information.dwVolumeSerialNumber;
        high = information.nFileIndexHigh;
        low = information.nFileIndexLow;
    }
    return known;
}

void closeWatch(FolderWatch& watch) {
    if (watch.notice != INVALID_HANDLE_VALUE) {
        FindCloseChangeNotification(watch.notice);
        watch.notice = INVALID_HANDLE_VALUE;
    }
}

bool openWatch(FolderWatch& watch) {
    if (!folderIdentity(watch.path, watch.volume, watch.indexHigh, watch.indexLow)) {
        return false;
    }
    watch.notice =
        FindFirstChangeNotificationW(watch.path.c_str(), FALSE,
                                     FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                         FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    return watch.notice != INVALID_HANDLE_VALUE;
}

// Whether the watch still names the folder at its path.
bool stillTheSame(const FolderWatch& watch) {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    return folderIdentity(watch.path, volume, high, low) && volume == watch.volume &&
           high == watch.indexHigh && low == watch.indexLow;
}

// True when the watch was signalled; it is armed again for the next change.
bool takeNotice(FolderWatch& watch) {
    if (watch.notice == INVALID_HANDLE_VALUE ||
        WaitForSingleObject(watch.notice, 0) != WAIT_OBJECT_0) {
        return false;
    }
    if (FindNextChangeNotification(watch.notice) == 0) {
        closeWatch(watch);
    }
    return true;
}

// Opens what is not open and closes what names a folder no longer there. Answers true when a
// watch started or ended: the files under it may all be new, or gone.
bool refreshWatches() {
    bool moved = false;
    for (FolderWatch* watch : {&live.folder, &live.timecycle}) {
        if (watch->notice != INVALID_HANDLE_VALUE && !stillTheSame(*watch)) {
            closeWatch(*watch);
            moved = true;
        }
        if (watch->notice == INVALID_HANDLE_VALUE && openWatch(*watch)) {
            moved = true;
        }
    }
    return moved;
}

std::size_t readPiece(void* user, char* buffer, std::size_t room, bool& failed) {
    std::ifstream& file = *static_cast<std::ifstream*>(user);
    file.read(buffer, static_cast<std::streamsize>(room));
    if (file.bad()) {
        failed = true;
        return 0;
    }
    return static_cast<std::size_t>(file.gcount());
}

// A file read in pieces, opened as the pass opens it: a file of any size costs one small buffer.
FileSnapshot snapshotOfFile(const char* path) {
    std::ifstream file;
    const FileState state = openModFile(path, file);
    if (state != FileState::readable) {
        return FileSnapshot{state, 0, 0};
    }
    return snapshotOfPieces(readPiece, &file);
}

// Reads the files a scan due at `now` looks at; the others' snapshots are not used.
void scanFiles(FileSnapshot* scan, std::size_t count, std::uint32_t now) {
    for (std::size_t i = 0; i < count; ++i) {
        if (scanReads(live.tracker, i, now)) {
            scan[i] = snapshotOfFile(passFilePaths[i]);
        }
    }
}

void fileTested(void*, const ReloadPass& pass, std::size_t step, const StepFile& file,
                FileFate fate, const std::string* bytes) {
    // The game's own files are not what a baseline records.
    if (pass.mode != ReloadMode::pluginFiles) {
        return;
    }
    const std::size_t index =
        live.firstFileOf[step] + static_cast<std::size_t>(&file - reloadStepFiles[step].files);
    switch (fate) {
    case FileFate::absent:
        foundAbsent(live.tracker, index);
        break;
    case FileFate::unreadable:
        foundUnreadable(live.tracker, index);
        break;
    case FileFate::refused:
    case FileFate::handedOver:
        if (bytes == nullptr) {
            break;
        }
        // A pass may read only the start of a large file; the baseline is of the whole file,
        // as a scan sees it.
        if (pass.hooks != nullptr && bytes->size() >= pass.hooks->readLimit) {
            handedOver(live.tracker, index, snapshotOfFile(file.path));
        } else {
            handedOver(live.tracker, index,
                       snapshotOf(FileState::readable, bytes->data(), bytes->size()));
        }
        break;
    case FileFate::heldBack:
        break;
    }
}

} // namespace

void startLiveEditing(ReloadHooks& hooks, std::uint32_t now) {
    hooks.readBytes = true;
    // The bytes are only hashed: a larger file is hashed from disk in pieces instead, so no file
    // costs the pass more memory than this.
    if (hooks.readLimit > passReadLimit) {
        hooks.readLimit = passReadLimit;
    }
    hooks.fileTested = fileTested;

    std::uint8_t stepOf[passFileCount] = {};
    std::size_t count = 0;
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        live.firstFileOf[step] = count;
        for (std::size_t i = 0; i < reloadStepFiles[step].count; ++i) {
            stepOf[count++] = static_cast<std::uint8_t>(step);
        }
    }

    // The folder named now, in full and in wide text, so that neither a later change of the
    // current directory nor a name the code page cannot spell moves the watch.
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring directory(length, L'\0');
    directory.resize(length == 0 ? 0 : GetCurrentDirectoryW(length, directory.data()));
    live.folder.path = directory.empty() ? L"Glowmender" : directory + L"\\Glowmender";
    live.timecycle.path = live.folder.path + L"\\timecycle";
    refreshWatches();

    FileSnapshot scan[passFileCount];
    for (std::size_t i = 0; i < count; ++i) {
        scan[i] = snapshotOfFile(passFilePaths[i]);
    }
    startTracking(live.tracker, stepOf, scan, count);
    live.tracker.lastScan = now;
    live.lastPoll = now;
    live.lastCheck = now;
    live.started = true;
}

StepMask pollLiveEditing(std::uint32_t now) {
    if (!live.started) {
        return 0;
    }
    if (now - live.lastPoll >= watchPollMs) {
        live.lastPoll = now;
        const bool folderNotice = takeNotice(live.folder);
        const bool timecycleNotice = takeNotice(live.timecycle);
        bool moved = false;
        // A folder that came or went is looked at at once when the plugin folder says something
        // changed inside it, else once a second (an empty folder removed sends no notice).
        if (folderNotice || now - live.lastCheck >= watchRetryMs) {
            live.lastCheck = now;
            moved = refreshWatches();
        }
        if (folderNotice || timecycleNotice || moved) {
            noticeChange(live.tracker, now);
        }
    }
    if (!scanDue(live.tracker, now)) {
        return 0;
    }
    FileSnapshot scan[trackedFileLimit];
    scanFiles(scan, live.tracker.fileCount, now);
    const bool whole = wholeScan(live.tracker, now);
    const StepMask changed = takeScan(live.tracker, scan, now);
    // Only names the pass does not reload changed: a new one still gets its note, now that the
    // folder has been quiet. A save pass notes names by itself.
    if (whole && changed == 0) {
        postNameNotes();
    }
    return changed;
}
