// A folder watch in memory for the loop: the test tells it of each change it makes, and the loop
// takes the notices as it takes the system's, no sooner than every watchPollMs unless it asks at
// once. Each folder's watch reads unless the test says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "host/folderwatch.h"

class MemoryWatch {
  public:
    FolderWatch watch() {
        FolderWatch watch;
        watch.user = this;
        watch.start = [](void* user, std::uint32_t now) {
            self(user).started = true;
            self(user).lastPoll = now;
        };
        watch.take = [](void* user, std::uint32_t now, bool collectNow) {
            MemoryWatch& memory = self(user);
            if (!memory.started || (!collectNow && now - memory.lastPoll < watchPollMs)) {
                return FolderNotices{};
            }
            memory.lastPoll = now;
            return std::exchange(memory.pending, FolderNotices{});
        };
        watch.reading = [](void* user, WatchedFolder folder) {
            return self(user).reading[folder == WatchedFolder::plugin ? 0 : 1];
        };
        return watch;
    }

    // The watch tells of the entry at this plugin-relative path.
    void notice(const std::string& path) { pending.paths.push_back(path); }
    // The folder's notices ran over: lost, as the system's are when too many come at once.
    void lose(WatchedFolder folder) {
        pending.everything = true;
        pending.lost |= watchedFolderBit(folder);
    }

    bool started = false;
    bool reading[2] = {true, true}; // "Glowmender", "Glowmender/timecycle"
    std::uint32_t lastPoll = 0;
    FolderNotices pending;

  private:
    static MemoryWatch& self(void* user) { return *static_cast<MemoryWatch*>(user); }
};
