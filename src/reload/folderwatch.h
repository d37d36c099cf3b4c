// The plugin folder watched from the script loop: "Glowmender" and "Glowmender\timecycle" under
// the current directory as it is when watching starts, each with a directory read of its own that
// names every entry that changed. No thread of its own and no completion routine: the read is
// overlapped, and the script looks at its result without waiting, at most once every watchPollMs
// or whenever live editing is about to read a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reload/liveediting.h"

inline constexpr std::uint32_t watchPollMs = 50;
// How often a folder that is missing or cannot be watched is tried again, and how often a
// watched folder is checked for having been deleted and made again.
inline constexpr std::uint32_t watchRetryMs = 1000;

// One folder's watch. Under Wine a watch of a whole subtree reports only its top folder, so the
// plugin folder and its timecycle folder get one each.
struct FolderWatch {
    std::wstring path;    // the folder, whole
    std::string relative; // as the plugin's paths name it: "Glowmender", "Glowmender/timecycle"
    void* directory = nullptr; // the folder, opened to be watched, sharing everything
    void* event = nullptr;     // signalled when the read completes
    // The overlapped record of the read in progress (an OVERLAPPED), and the buffer it fills:
    // both live as long as the read does, which is until it completes or is cancelled.
    alignas(8) unsigned char overlapped[32] = {};
    std::vector<std::uint8_t> buffer;
    bool reading = false;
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
    // Cancels each read in progress, waits for it to end and closes its handles: the plugin is
    // unloaded while the game runs.
    ~FolderWatches();
};

// Starts watching the folders named now, in full and in wide text, so that neither a later change
// of the current directory nor a name the code page cannot spell moves the watch. A folder that
// does not exist yet is watched as soon as it appears.
void startWatching(FolderWatches& watches, std::uint32_t now);

// What the folders told since the last call. Looks only when `now` is watchPollMs after the last
// look, or at once when `collectNow`. A folder that came or went, or a read that ran over (the
// system lost notices), tells of everything.
FolderNotices takeFolderNotices(FolderWatches& watches, std::uint32_t now, bool collectNow);
