#include <windows.h>

#include <string>

#include "reload/folderwatch.h"

namespace {

bool folderIdentity(const std::wstring& path, std::uint32_t& volume, std::uint32_t& high,
                    std::uint32_t& low) {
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
    if (watch.notice != nullptr) {
        FindCloseChangeNotification(watch.notice);
        watch.notice = nullptr;
    }
}

bool openWatch(FolderWatch& watch) {
    if (!folderIdentity(watch.path, watch.volume, watch.indexHigh, watch.indexLow)) {
        return false;
    }
    HANDLE notice =
        FindFirstChangeNotificationW(watch.path.c_str(), FALSE,
                                     FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                         FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    watch.notice = notice == INVALID_HANDLE_VALUE ? nullptr : notice;
    return watch.notice != nullptr;
}

// Whether the watch still names the folder at its path.
bool stillTheSame(const FolderWatch& watch) {
    std::uint32_t volume = 0;
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    return folderIdentity(watch.path, volume, high, low) && volume == watch.volume &&
           high == watch.indexHigh && low == watch.indexLow;
}

// True when the watch was signalled; it is armed again for the next change.
bool takeNotice(FolderWatch& watch) {
    if (watch.notice == nullptr || WaitForSingleObject(watch.notice, 0) != WAIT_OBJECT_0) {
        return false;
    }
    if (FindNextChangeNotification(watch.notice) == 0) {
        closeWatch(watch);
    }
    return true;
}

// Opens what is not open and closes what names a folder no longer there. Answers true when a
// watch started or ended.
bool refreshWatches(FolderWatches& watches) {
    bool moved = false;
    for (FolderWatch* watch : {&watches.folder, &watches.timecycle}) {
        if (watch->notice != nullptr && !stillTheSame(*watch)) {
            closeWatch(*watch);
            moved = true;
        }
        if (watch->notice == nullptr && openWatch(*watch)) {
            moved = true;
        }
    }
    return moved;
}

} // namespace

FolderWatches::~FolderWatches() {
    closeWatch(folder);
    closeWatch(timecycle);
}

void startWatching(FolderWatches& watches, std::uint32_t now) {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring directory(length, L'\0');
    directory.resize(length == 0 ? 0 : GetCurrentDirectoryW(length, directory.data()));
    watches.folder.path = directory.empty() ? L"Glowmender" : directory + L"\\Glowmender";
    watches.timecycle.path = watches.folder.path + L"\\timecycle";
    refreshWatches(watches);
    watches.lastPoll = now;
    watches.lastCheck = now;
}

bool takeFolderNotices(FolderWatches& watches, std::uint32_t now) {
    if (now - watches.lastPoll < watchPollMs) {
        return false;
    }
    watches.lastPoll = now;
    const bool folderNotice = takeNotice(watches.folder);
    const bool timecycleNotice = takeNotice(watches.timecycle);
    bool moved = false;
    // A folder that came or went is looked at at once when the plugin folder says something
    // changed inside it, else once a second (an empty folder removed sends no notice).
    if (folderNotice || now - watches.lastCheck >= watchRetryMs) {
        watches.lastCheck = now;
        moved = refreshWatches(watches);
    }
    return folderNotice || timecycleNotice || moved;
}
