// The folder watch on Windows: each folder opened for listing and read with an overlapped
// ReadDirectoryChangesW, whose result the script looks at without waiting. No thread of its own
// and no completion routine.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/folderwatch.h"
#include "host/handle_windows.h"

namespace {

// Room for the names of many changes between two looks (about 1500 names: a new file is two
// notices); a read that runs over loses them, which tells of everything. More than 64 KiB is
// refused for a folder on another machine.
constexpr DWORD noticeBufferSize = 64 * 1024;

constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Which folder object a path names: a folder deleted and made again under the same name is
// another one.
struct FolderObject {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;

    bool operator==(const FolderObject&) const = default;
};

// One folder's watch. Under Wine a watch of a whole subtree reports only its top folder, so the
// plugin folder and its timecycle folder get one each.
struct DirectoryWatch {
    std::wstring path;    // the folder, whole
    std::string relative; // as the plugin's paths name it: "Glowmender", "Glowmender/timecycle"
    WatchedFolder which = WatchedFolder::plugin;
    OwnedHandle directory; // the folder, opened to be watched, sharing everything
    OwnedHandle event;     // signalled when the read completes
    // The read in progress and the buffer it fills: both live as long as the read does, which is
    // until it completes or is cancelled.
    OVERLAPPED overlapped = {};
    std::vector<std::uint8_t> buffer;
    bool reading = false;
    FolderObject watched; // the folder object the open handle names

    DirectoryWatch() = default;
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;
    ~DirectoryWatch() { close(); }

    // Ends the read in progress, if any, before its buffer can go: cancelled, then waited for.
    void endRead() {
        if (reading) {
            CancelIoEx(directory.get(), &overlapped);
            DWORD ignored = 0;
            GetOverlappedResult(directory.get(), &overlapped, &ignored, TRUE);
            reading = false;
        }
    }
    void close() {
        if (directory) {
            endRead();
            directory.reset();
        }
        event.reset();
    }
};

struct Watches {
    DirectoryWatch folder;
    DirectoryWatch timecycle;
    std::uint32_t lastPoll = 0;
    std::uint32_t lastCheck = 0; // folders looked for, or checked for being the same ones
};

bool folderObject(const std::wstring& path, FolderObject& object) {
    const OwnedHandle folder(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, shareEverything,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
    if (!folder) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(folder.get(), &information) != 0 &&
                       (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (known) {
        object = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                  information.nFileIndexLow};
    }
    return known;
}

bool startRead(DirectoryWatch& watch) {
    std::memset(&watch.overlapped, 0, sizeof watch.overlapped);
    watch.overlapped.hEvent = watch.event.get();
    watch.reading =
        ReadDirectoryChangesW(watch.directory.get(), watch.buffer.data(),
                              static_cast<DWORD>(watch.buffer.size()), FALSE,
                              FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                  FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE,
                              nullptr, &watch.overlapped, nullptr) != 0;
    return watch.reading;
}

bool openWatch(DirectoryWatch& watch) {
    if (!folderObject(watch.path, watch.watched)) {
        return false;
    }
    // Every sharing flag, delete included: the watch never keeps the modder from renaming,
    // moving or deleting the folder or anything in it.
    watch.directory.reset(CreateFileW(watch.path.c_str(), FILE_LIST_DIRECTORY, shareEverything,
                                      nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    if (!watch.directory) {
        return false;
    }
    watch.event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    watch.buffer.assign(noticeBufferSize, 0);
    if (!watch.event || !startRead(watch)) {
        watch.close();
        return false;
    }
    return true;
}

// Whether the watch still names the folder at its path.
bool stillTheSame(const DirectoryWatch& watch) {
    FolderObject now;
    return folderObject(watch.path, now) && now == watch.watched;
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
void takeNames(const DirectoryWatch& watch, DWORD got, FolderNotices& notices) {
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
void collect(DirectoryWatch& watch, FolderNotices& notices) {
    if (!watch.reading) {
        return;
    }
    DWORD got = 0;
    const bool done =
        GetOverlappedResult(watch.directory.get(), &watch.overlapped, &got, FALSE) != 0;
    const DWORD error = done ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_IO_INCOMPLETE) {
        return;
    }
    watch.reading = false;
    if (error == ERROR_NOTIFY_ENUM_DIR || (done && got == 0)) {
        // More changes than the buffer holds, told as a read of no bytes (Windows) or as this
        // error (Wine): the folder is still watched, and the next read tells what follows.
        notices.everything = true;
        notices.lost |= watchedFolderBit(watch.which);
    } else if (!done) {
        // The read ended otherwise (the folder went): anything may have changed, and the watch
        // is made anew.
        notices.everything = true;
        watch.close();
        return;
    } else {
        takeNames(watch, got, notices);
    }
    if (!startRead(watch)) {
        notices.everything = true;
        watch.close();
    }
}

// Opens what is not open and closes what names a folder no longer there. Answers true when a
// watch started or ended.
bool refreshWatches(Watches& watches) {
    bool moved = false;
    for (DirectoryWatch* watch : {&watches.folder, &watches.timecycle}) {
        if (watch->directory && !stillTheSame(*watch)) {
            watch->close();
            moved = true;
        }
        if (!watch->directory && openWatch(*watch)) {
            moved = true;
        }
    }
    return moved;
}

Watches& watchesOf(void* user) {
    return *static_cast<Watches*>(user);
}

void startWatching(void* user, std::uint32_t now) {
    Watches& watches = watchesOf(user);
    // The folders in full and in wide text, so that neither a later change of the current
    // directory nor a name the code page cannot spell moves the watch.
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::wstring directory(length, L'\0');
    directory.resize(length == 0 ? 0 : GetCurrentDirectoryW(length, directory.data()));
    watches.folder.path = directory.empty() ? L"Glowmender" : directory + L"\\Glowmender";
    watches.folder.relative = "Glowmender";
    watches.timecycle.path = watches.folder.path + L"\\timecycle";
    watches.timecycle.relative = "Glowmender/timecycle";
    watches.timecycle.which = WatchedFolder::timecycle;
    refreshWatches(watches);
    watches.lastPoll = now;
    watches.lastCheck = now;
}

FolderNotices takeFolderNotices(void* user, std::uint32_t now, bool collectNow) {
    Watches& watches = watchesOf(user);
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

bool watchReading(void* user, WatchedFolder folder) {
    Watches& watches = watchesOf(user);
    return (folder == WatchedFolder::plugin ? watches.folder : watches.timecycle).reading;
}

// The plugin is unloaded while the game runs: each read in progress is cancelled and waited for,
// and its handles closed.
void endWatching(void* user) {
    delete static_cast<Watches*>(user);
}

} // namespace

FolderWatch systemFolderWatch() {
    FolderWatch watch;
    watch.user = new Watches;
    watch.start = startWatching;
    watch.take = takeFolderNotices;
    watch.reading = watchReading;
    watch.end = endWatching;
    return watch;
}
