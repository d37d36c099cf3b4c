// What the plugin's logic needs of the system it runs on: the plugin folder, a clock, the screen
// and the log. The reload pass, live editing and the checker program take it as a parameter, so
// they run natively under sanitizers on an in-memory folder as they run in the game on Windows.
// One implementation per platform (host/folder_windows.cpp, host/folder_posix.cpp); the plugin
// wires the rest in plugin/gamehost_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a test of one file found.
enum class FileState {
    absent,     // no such file (a folder of that name counts as none)
    unreadable, // there, but it cannot be opened for reading (held with no sharing, no rights)
    readable,
};

struct FolderEntry {
    std::string name;
    bool directory;
};

// A file's entry as the file itself describes it, without a byte read: enough to tell that it
// changed. A link is followed: these are the facts of the file it leads to.
struct FileFacts {
    bool present = false;        // a file, not a folder, is there
    std::uint64_t size = 0;      // in bytes
    std::uint64_t lastWrite = 0; // in the system's own units; only compared
    // When anything about the file last changed, in the same units: its bytes, its name, a time
    // set. A copy that keeps the last-write time of what it copied, or a time put back, moves it
    // all the same. 0 when unknown.
    std::uint64_t changeTime = 0;
    // Which file this is on its volume (the file ID): a file renamed over this one, or a link
    // pointed at another, is another file. 0 when unknown.
    std::uint64_t fileIndex = 0;

    // The entry is unchanged: the same file, of the same size, written and changed at the same
    // times.
    bool operator==(const FileFacts&) const = default;
};

// The most bytes of one file the plugin reads, hashes or checks: far above the game's own visual
// data files, and a bound on what one file may cost a frame.
inline constexpr std::size_t fileSizeLimit = std::size_t{16} << 20;
// "16 MB", as messages name the limit.
inline std::string fileSizeLimitText() {
    return std::to_string(fileSizeLimit >> 20) + " MB";
}

// A file held open so that no other program may write or delete it while this lives (reading
// stays shared): another program's open for writing fails meanwhile. Move-only; the file is let go
// when this is destroyed. Empty when nothing is held.
class HeldFile {
  public:
    HeldFile() = default;
    HeldFile(void* handle, void (*letGo)(void* handle)) : handle_(handle), letGo_(letGo) {}
    HeldFile(HeldFile&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)),
          letGo_(std::exchange(other.letGo_, nullptr)) {}
    HeldFile& operator=(HeldFile&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
            letGo_ = std::exchange(other.letGo_, nullptr);
        }
        return *this;
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() { reset(); }

    explicit operator bool() const { return letGo_ != nullptr; }
    void reset() {
        if (letGo_ != nullptr) {
            letGo_(handle_);
        }
        handle_ = nullptr;
        letGo_ = nullptr;
    }

  private:
    void* handle_ = nullptr;
    void (*letGo_)(void* handle) = nullptr;
};

// Files by path: the plugin's paths are relative to the current directory ("Glowmender/clouds.xml",
// forward slashes, resolved at each call); the checker's are whole paths in UTF-8. Every open
// shares reading, writing and deleting, so an editor saving over a file is never refused.
struct FolderAccess {
    void* user = nullptr;
    // Opens the file for reading and closes it again; nothing is read.
    FileState (*test)(void* user, const char* path) = nullptr;
    // Reads the whole file into `bytes`, never more than `limit` bytes; a file that opens but
    // cannot be read to its end (or the limit) is unreadable, and `bytes` is then empty.
    FileState (*read)(void* user, const char* path, std::string& bytes,
                      std::size_t limit) = nullptr;
    FileFacts (*facts)(void* user, const char* path) = nullptr;
    // The entries of a folder; false when it cannot be listed.
    bool (*list)(void* user, const char* folder, std::vector<FolderEntry>& entries) = nullptr;
    // Writes one of the plugin's own files whole, hidden where the system can hide it, making
    // the folders it lies in (hidden too) when they are not there.
    bool (*writeOwn)(void* user, const char* path, const std::string& bytes) = nullptr;
    bool (*remove)(void* user, const char* path) = nullptr;
    // Renames `from` over `to` in one step, replacing what is there: `to` is afterwards either
    // what it was or the whole of `from`, whose attributes it takes.
    bool (*replace)(void* user, const char* from, const char* to) = nullptr;
    // Holds the file at `path` open (HeldFile). With `madeWith`, a file that is not there is made,
    // holding that text, in the folders its path names (made hidden where they are not there);
    // without, only a file that is there is held. Empty when it cannot be held: another program
    // holds it, it is not there and not to be made, or it cannot be made (nothing made is then
    // left behind).
    HeldFile (*hold)(void* user, const char* path, const std::string* madeWith) = nullptr;

    FileState testFile(const char* path) const { return test(user, path); }
    FileState readFile(const char* path, std::string& bytes, std::size_t limit) const {
        return read(user, path, bytes, limit);
    }
    FileFacts factsOf(const char* path) const { return facts(user, path); }
    bool listFolder(const char* folder, std::vector<FolderEntry>& entries) const {
        return list(user, folder, entries);
    }
    bool writeOwnFile(const char* path, const std::string& bytes) const {
        return writeOwn(user, path, bytes);
    }
    bool removeFile(const char* path) const { return remove(user, path); }
    bool replaceFile(const char* from, const char* to) const { return replace(user, from, to); }
    HeldFile holdFile(const char* path, const std::string* madeWith) const {
        return hold(user, path, madeWith);
    }
};

// The folder access of the platform this is built for.
FolderAccess systemFolderAccess();

enum class LogLevel { info, warning };

// Everything else the plugin's logic reaches outside itself. Script context only.
struct Host {
    FolderAccess folder;
    void* user = nullptr;
    // The tick count in milliseconds, wrapping every 2^32.
    std::uint32_t (*ticks)(void* user) = nullptr;
    // A fine monotonic clock, in milliseconds, for what a pass takes.
    double (*clock)(void* user) = nullptr;
    // One feed message on the game screen, exactly as given (colour codes included).
    void (*post)(void* user, const char* message) = nullptr;
    // One log entry, its text written unchanged; the text brings its own line end.
    void (*log)(void* user, LogLevel level, const char* text) = nullptr;

    std::uint32_t tickCount() const { return ticks(user); }
    double milliseconds() const { return clock(user); }
    void postMessage(const std::string& message) const { post(user, message.c_str()); }
    void logEntry(LogLevel level, const std::string& text) const { log(user, level, text.c_str()); }
};
