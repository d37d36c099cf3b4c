// A host in memory for the platform-free core: a plugin folder of path -> bytes in which a file
// may be held by another program, a clock the test moves, and the feed and log as lists of lines.
// Writes of the plugin's own files empty the file first, as Windows's CREATE_ALWAYS does, and may
// be made to fail partway, as on a full disk; renames may be made to fail. Files are told apart
// as Windows tells them: by which file lies under a name, and by when anything about it changed,
// which a copy that keeps the last-write time of what it copied moves all the same.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "text/names.h"

struct MemoryFile {
    std::string bytes;
    bool held = false; // open in another program that shares nothing: present, not readable
    std::uint64_t lastWrite = 1;
    std::uint64_t changed = 1; // its change time
    std::uint64_t identity = 0;
    bool hidden = false;
    bool claimed = false; // held open with reading shared only (FolderAccess::hold)
    std::string name;     // as its folder lists it: spelt as first written, as Windows keeps it
};

class MemoryHost {
  public:
    MemoryHost() {
        host_.folder.user = this;
        host_.folder.test = test;
        host_.folder.read = read;
        host_.folder.facts = facts;
        host_.folder.list = list;
        host_.folder.writeOwn = writeOwn;
        host_.folder.remove = remove;
        host_.folder.replace = replace;
        host_.folder.hold = hold;
        host_.user = this;
        host_.ticks = [](void* user) { return static_cast<MemoryHost*>(user)->now; };
        host_.clock = [](void* user) {
            MemoryHost& self = *static_cast<MemoryHost*>(user);
            self.clockReadings += 1;
            return static_cast<double>(self.now) + self.clockReadings * 0.25;
        };
        host_.post = [](void* user, const char* message) {
            static_cast<MemoryHost*>(user)->feed.emplace_back(message);
        };
        host_.log = [](void* user, LogLevel level, const char* text) {
            static_cast<MemoryHost*>(user)->log.push_back(
                std::string(level == LogLevel::warning ? "WARN " : "INFO ") + text);
        };
    }
    MemoryHost(const MemoryHost&) = delete;
    MemoryHost& operator=(const MemoryHost&) = delete;

    const Host& host() const { return host_; }

    // A file written anew: other bytes, a later write time.
    void write(const std::string& path, const std::string& bytes) {
        MemoryFile& file = files[key(path)];
        if (file.name.empty()) {
            file.name = path.substr(path.find_last_of("/\\") + 1);
        }
        file.bytes = bytes;
        file.lastWrite = ++writes;
        file.changed = file.lastWrite;
        if (file.identity == 0) {
            file.identity = ++identities;
        }
        addFolders(path);
    }
    // `from` copied over `to` as a file manager copies: into the file there (made when there is
    // none), with the bytes and the last-write time of `from`.
    void copyOver(const std::string& from, const std::string& to) {
        const MemoryFile source = files.at(key(from));
        write(to, source.bytes);
        files[key(to)].lastWrite = source.lastWrite;
    }
    // `from` renamed over `to`: the file keeps its bytes and its times, takes the name as `to`
    // spells it, and its change time moves.
    void renameOver(const std::string& from, const std::string& to) {
        MemoryFile moved = files.at(key(from));
        moved.name = to.substr(to.find_last_of("/\\") + 1);
        moved.changed = ++writes;
        files.erase(key(from));
        files[key(to)] = moved;
        addFolders(to);
    }
    void erase(const std::string& path) { files.erase(key(path)); }
    // The file's name spelt anew, as a rename to the same name in other letter case does.
    void respell(const std::string& path) {
        files.at(key(path)).name = path.substr(path.find_last_of("/\\") + 1);
    }
    // A folder and everything in it gone, as a delete in a file manager does.
    void eraseFolder(const std::string& path) {
        const std::string prefix = key(path) + "/";
        std::erase_if(files, [&](const auto& file) { return file.first.starts_with(prefix); });
        std::erase_if(folders, [&](const std::string& folder) {
            return folder == key(path) || folder.starts_with(prefix);
        });
    }
    // An empty folder.
    void makeFolder(const std::string& path) { addFolders(path + "/"); }
    void hold(const std::string& path, bool held = true) { files[key(path)].held = held; }
    bool has(const std::string& path) const { return files.count(key(path)) != 0; }
    const MemoryFile& file(const std::string& path) const { return files.at(key(path)); }

    std::map<std::string, MemoryFile> files; // by lower-case path with forward slashes
    std::set<std::string> folders;           // lower-case
    std::uint32_t now = 1000;
    double clockReadings = 0;
    std::vector<std::string> feed;
    std::vector<std::string> log;
    std::vector<std::string> reads; // every path opened for reading, in order
    std::vector<std::string> looks; // every path tested or whose entry was read, in order
    std::uint64_t writes = 0;
    std::uint64_t identities = 0;
    // The plugin's own writes: this many more succeed, then each writes `failingWriteKeeps` bytes
    // of its file and fails, as a full disk does; renames fail while `renamesFail`.
    std::size_t writesBeforeFailing = SIZE_MAX;
    std::size_t failingWriteKeeps = 0;
    bool renamesFail = false;

  private:
    // Names as Windows compares them: without regard to case; either slash.
    static std::string key(std::string path) {
        for (char& c : path) {
            c = c == '\\' ? '/' : lowerAscii(c);
        }
        return path;
    }
    void addFolders(const std::string& path) {
        const std::string k = key(path);
        for (std::size_t slash = k.find('/'); slash != std::string::npos;
             slash = k.find('/', slash + 1)) {
            folders.insert(k.substr(0, slash));
        }
    }
    static MemoryHost& self(void* user) { return *static_cast<MemoryHost*>(user); }

    static FileState test(void* user, const char* path) {
        MemoryHost& host = self(user);
        host.looks.emplace_back(path);
        const auto found = host.files.find(key(path));
        if (found == host.files.end()) {
            return FileState::absent;
        }
        return found->second.held ? FileState::unreadable : FileState::readable;
    }
    static FileState read(void* user, const char* path, std::string& bytes, std::size_t limit) {
        MemoryHost& host = self(user);
        bytes.clear();
        host.reads.emplace_back(path);
        const FileState state = test(user, path);
        if (state == FileState::readable) {
            bytes = host.files[key(path)].bytes.substr(0, limit);
        }
        return state;
    }
    static FileFacts facts(void* user, const char* path) {
        MemoryHost& host = self(user);
        host.looks.emplace_back(path);
        const auto found = host.files.find(key(path));
        if (found == host.files.end()) {
            return {};
        }
        const MemoryFile& file = found->second;
        return {true, file.bytes.size(), file.lastWrite, file.changed, file.identity};
    }
    static bool list(void* user, const char* folder, std::vector<FolderEntry>& entries) {
        MemoryHost& host = self(user);
        const std::string prefix = key(folder) + "/";
        if (host.folders.count(key(folder)) == 0) {
            return false;
        }
        for (const auto& [path, file] : host.files) {
            if (path.compare(0, prefix.size(), prefix) == 0 &&
                path.find('/', prefix.size()) == std::string::npos) {
                entries.push_back(
                    {file.name.empty() ? path.substr(prefix.size()) : file.name, false});
            }
        }
        for (const std::string& sub : host.folders) {
            if (sub.compare(0, prefix.size(), prefix) == 0 &&
                sub.find('/', prefix.size()) == std::string::npos) {
                entries.push_back({sub.substr(prefix.size()), true});
            }
        }
        return true;
    }
    static bool writeOwn(void* user, const char* path, const std::string& bytes) {
        MemoryHost& host = self(user);
        const auto found = host.files.find(key(path));
        if (found != host.files.end() && (found->second.held || found->second.claimed)) {
            return false;
        }
        // Emptied at the open, then written.
        const bool fails = host.writesBeforeFailing == 0;
        if (!fails && host.writesBeforeFailing != SIZE_MAX) {
            --host.writesBeforeFailing;
        }
        host.write(path, fails ? bytes.substr(0, host.failingWriteKeeps) : bytes);
        host.files[key(path)].hidden = true;
        return !fails;
    }
    static bool remove(void* user, const char* path) {
        MemoryHost& host = self(user);
        const auto found = host.files.find(key(path));
        if (found == host.files.end() || found->second.held || found->second.claimed) {
            return false;
        }
        host.files.erase(found);
        return true;
    }
    static bool replace(void* user, const char* from, const char* to) {
        MemoryHost& host = self(user);
        const auto source = host.files.find(key(from));
        const auto target = host.files.find(key(to));
        if (host.renamesFail || source == host.files.end() || source->second.held ||
            (target != host.files.end() && (target->second.held || target->second.claimed))) {
            return false;
        }
        host.renameOver(from, to);
        return true;
    }
    struct Claim {
        MemoryHost* host;
        std::string key;
    };
    static HeldFile hold(void* user, const char* path, const std::string* madeWith) {
        MemoryHost& host = self(user);
        auto found = host.files.find(key(path));
        if (found == host.files.end()) {
            if (madeWith == nullptr) {
                return {};
            }
            host.write(path, *madeWith);
            found = host.files.find(key(path));
        } else if (found->second.claimed || found->second.held) {
            return {};
        }
        found->second.claimed = true;
        return HeldFile(new Claim{&host, key(path)}, [](void* handle) {
            const Claim* claim = static_cast<Claim*>(handle);
            const auto file = claim->host->files.find(claim->key);
            if (file != claim->host->files.end()) {
                file->second.claimed = false;
            }
            delete claim;
        });
    }

    Host host_;
};
