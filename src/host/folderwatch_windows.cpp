#include <windows.h>

#include <cstring>
#include <string>

#include "reload/folderwatch.h"

namespace {

static_assert(sizeof(OVERLAPPED) <= sizeof(FolderWatch::overlapped));

// Room for the names of many changes between two looks; a read that runs over loses them, which
// tells of everything.
constexpr DWORD noticeBufferSize = 64 * 1024;

constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OVERLAPPED& overlappedOf(FolderWatch& watch) {
    return *reinterpret_cast<OVERLAPPED*>(watch.overlapped);
}

bool folderIdentity(const std::wstring& path, std::uint32_t& volume, std::uint32_t& high,
                    std::uint32_t& low) {
    HANDLE folder = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, shareEverything, nullptr,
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

// Ends the read in progress, if any, before its buffer can go: cancelled, then waited for.
void endRead(FolderWatch& watch) {
    if (watch.reading) {
        CancelIoEx(watch.directory, &overlappedOf(watch));
        DWORD ignored = 0;
        GetOverlappedResult(watch.directory, &overlappedOf(watch), &ignored, TRUE);
        watch.reading = false;
    }
}

void closeWatch(FolderWatch& watch) {
    if (watch.directory != nullptr) {
        endRead(watch);
        CloseHandle(watch.directory);
        watch.directory = nullptr;
    }
    if (watch.event != nullptr) {
        CloseHandle(watch.event);
        watch.event = nullptr;
    }
}

bool startRead(FolderWatch& watch) {
    OVERLAPPED& overlapped = overlappedOf(watch);
    std::memset(&overlapped, 0, sizeof overlapped);
    overlapped.hEvent = watch.event;
    watch.reading =
        ReadDirectoryChangesW(watch.directory, watch.buffer.data(),
                              static_cast<DWORD>(watch.buffer.size()), FALSE,
                              FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                  FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE,
                              nullptr, &overlapped, nullptr) != 0;
    return watch.reading;
}

bool openWatch(FolderWatch& watch) {
    if (!folderIdentity(watch.path, watch.volume, watch.indexHigh, watch.indexLow)) {
        return false;
    }
    // Every sharing flag, delete included: the watch never keeps the modder from renaming,
    // moving or deleting the folder or anything in it.
    HANDLE directory =
        CreateFileW(watch.path.c_str(), FILE_LIST_DIRECTORY, shareEverything, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (directory == INVALID_HANDLE_VALUE) {
        return false;
    }
    watch.directory = directory;
    watch.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    watch.buffer.assign(noticeBufferSize, 0);
    if (watch.event == nullptr || !startRead(watch)) {
        closeWatch(watch);
        return false;
    }
    return true;
}

// Whether the watch still names the folder at its path.
bool stillTheSame(const FolderWatch& watch) {
    std::uint32_t volume = 0;
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    return folderIdentity(watch.path, volume, high, low) && volume == watch.volume &&
           high == watch.indexHigh && low == watch.indexLow;
}

std::string utf8(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    }
    return result;
}

// The names a completed read filled `got` bytes with.
void takeNames(const FolderWatch& watch, DWORD got, FolderNotices& notices) {
    for (DWORD at = 0; at + sizeof(FILE_NOTIFY_INFORMATION) <= got;) {
        const auto* entry =
            reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watch.buffer.data() + at);
        const int length = static_cast<int>(entry->FileNameLength / sizeof(WCHAR));
        std::string name = utf8(entry->FileName, length);
        for (char& c : name) {
            c = c == '\\' ? '/' : c;
        }
        notices.paths.push_back(watch.relative + "/" + name);
        if (entry->NextEntryOffset == 0) {
            break;
        }
        at += entry->NextEntryOffset;
    }
}

// What one watch told since the last look; a new read is started for the next change.
void collect(FolderWatch& watch, FolderNotices& notices) {
    if (!watch.reading) {
        return;
    }
    DWORD got = 0;
    if (GetOverlappedResult(watch.directory, &overlappedOf(watch), &got, FALSE) == 0) {
        if (GetLastError() == ERROR_IO_INCOMPLETE) {
            return;
        }
        // The read ended otherwise (the folder went, or the notices ran over): anything may
        // have changed, and the watch is made anew.
        watch.reading = false;
        notices.everything = true;
        closeWatch(watch);
        return;
    }
    watch.reading = false;
    if (got == 0) {
        notices.everything = true; // more changes than the buffer holds
    } else {
        takeNames(watch, got, notices);
    }
    if (!startRead(watch)) {
        notices.everything = true;
        closeWatch(watch);
    }
}

// Opens what is not open and closes what names a folder no longer there. Answers true when a
// watch started or ended.
bool refreshWatches(FolderWatches& watches) {
    bool moved = false;
    for (FolderWatch* watch : {&watches.folder, &watches.timecycle}) {
        if (watch->directory != nullptr && !stillTheSame(*watch)) {
            closeWatch(*watch);
            moved = true;
        }
        if (watch->directory == nullptr && openWatch(*watch)) {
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
    watches.folder.relative = "Glowmender";
    watches.timecycle.path = watches.folder.path + L"\\timecycle";
    watches.timecycle.relative = "Glowmender/timecycle";
    refreshWatches(watches);
    watches.lastPoll = now;
    watches.lastCheck = now;
}

FolderNotices takeFolderNotices(FolderWatches& watches, std::uint32_t now, bool collectNow) {
    FolderNotices notices;
    if (!collectNow && now - watches.lastPoll < watchPollMs) {
        return notices;
    }
    watches.lastPoll = now;
    collect(watches.folder, notices);
    collect(watches.timecycle, notices);
    // The timecycle folder made, removed or renamed: its watch follows at once.
    bool folderNamed = false;
    for (const std::string& path : notices.paths) {
        folderNamed = folderNamed || (path.size() == 20 &&
                                      _strnicmp(path.c_str(), "Glowmender/timecycle", 20) == 0);
    }
    // A folder that came or went is looked at at once when the plugin folder said so, else once
    // a second (an empty folder removed sends no notice).
    if (folderNamed || notices.everything || now - watches.lastCheck >= watchRetryMs) {
        watches.lastCheck = now;
        if (refreshWatches(watches)) {
            notices.everything = true;
        }
    }
    return notices;
}
