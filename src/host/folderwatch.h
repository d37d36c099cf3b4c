// The plugin's folders watched from the script loop: "Glowmender" and "Glowmender\timecycle" under
// the current directory as it is when watching starts, each with a watch of its own that names
// every entry that changed. No thread of its own: the loop looks at what the watch told without
// waiting, once every watchPollMs, and at once before a pass the player asked for or whenever
// live editing is about to read a file. The loop takes the watch as a record of functions, as it
// takes the folder (host/host.h): the system's in the game (host/folderwatch_windows.cpp), one of
// a test's own natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t watchPollMs = 50;
// How often a folder that is missing or cannot be watched is tried again, and how often a
// watched folder is checked for having been deleted and made again.
inline constexpr std::uint32_t watchRetryMs = 1000;

enum class WatchedFolder : std::uint8_t {
    plugin,    // "Glowmender"
    timecycle, // "Glowmender/timecycle"
};

// A change the folder watch told of.
struct FolderNotices {
    // A notice may have been lost (the watch's buffer ran over), or a folder came or went: any
    // file may have changed, and the folders are to be listed again.
    bool everything = false;
    // The folders whose notices ran over (more changes at once than the watch holds, as an
    // unpacker or a checkout makes), one bit each by WatchedFolder: those notices were lost.
    std::uint8_t lost = 0;
    // The plugin-relative paths of the entries named ("Glowmender/clouds.xml", "Glowmender/
    // timecycle/w_rain.xml"), in the order told, repeats included.
    std::vector<std::string> paths;
};

inline std::uint8_t watchedFolderBit(WatchedFolder folder) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(folder));
}

// Script context only. `end` is called once, when the plugin's state goes; nothing after it.
struct FolderWatch {
    void* user = nullptr;
    // Starts watching the folders named now, so that a later change of the current directory
    // does not move the watch. A folder that does not exist yet is watched once it appears.
    void (*start)(void* user, std::uint32_t now) = nullptr;
    // What the folders told since the last call. Looks only when `now` is watchPollMs after the
    // last look, or at once when `collectNow`. A folder that came or went, or notices that ran
    // over (the system lost some, and the watch goes on reading), tell of everything.
    FolderNotices (*take)(void* user, std::uint32_t now, bool collectNow) = nullptr;
    // Whether the folder's watch reads now: notices of every change there come.
    bool (*reading)(void* user, WatchedFolder folder) = nullptr;
    // Ends every read in progress before its buffer goes, and gives back what the watch holds.
    void (*end)(void* user) = nullptr;

    void startWatching(std::uint32_t now) const { start(user, now); }
    FolderNotices takeNotices(std::uint32_t now, bool collectNow) const {
        return take(user, now, collectNow);
    }
    bool watchReading(WatchedFolder folder) const { return reading(user, folder); }
};

// The folder watch of the system the plugin runs on, its state on the heap until `end`.
FolderWatch systemFolderWatch();
