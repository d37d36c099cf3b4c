// The plugin folder watched from the script loop for live editing: "Glowmender" and
// "Glowmender\timecycle" under the current directory as it is when watching starts. No thread of
// its own: the script polls the folders' change notifications, at most once every watchPollMs by
// the tick count, and a tick between polls makes no system call.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::uint32_t watchPollMs = 50;
// How often a folder that is missing or cannot be watched is tried again, and how often a
// watched folder is checked for having been deleted and made again.
inline constexpr std::uint32_t watchRetryMs = 1000;

// One folder watched on its own: under Wine a watch of a whole subtree reports only its top
// folder, so the plugin folder and its timecycle folder get a plain watch each.
struct FolderWatch {
    std::wstring path;
    void* notice = nullptr; // the change notification, closed when the watch goes
    // Which folder object is watched, so one deleted and made again under the same name is told
    // apart from the one the watch still names.
    std::uint32_t volume = 0;
    std::uint32_t indexHigh = 0;
    std::uint32_t indexLow = 0;
};

struct FolderWatches {
    FolderWatch folder;
    FolderWatch timecycle;
    std::uint32_t lastPoll = 0;
    std::uint32_t lastCheck = 0; // folders looked for, or checked for being the same ones

    FolderWatches() = default;
    FolderWatches(const FolderWatches&) = delete;
    FolderWatches& operator=(const FolderWatches&) = delete;
    // Closes both watches: the plugin is unloaded while the game runs.
    ~FolderWatches();
};

// Starts watching the folders named now, in full and in wide text, so that neither a later change
// of the current directory nor a name the code page cannot spell moves the watch. A folder that
// does not exist yet is watched as soon as it appears.
void startWatching(FolderWatches& watches, std::uint32_t now);

// Whether either folder told of a change since the last call, or a watch started or ended (the
// files under it may all be new, or gone). Polls only when watchPollMs have passed.
bool takeFolderNotices(FolderWatches& watches, std::uint32_t now);
