// Which plugin files changed since the game was last handed them: the live-editing tracker's
// bookkeeping. Free of Windows, so it is tested natively; the folder watch (reload/watcher.h)
// feeds it tick counts, change notices and what it read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"

// A folder has to stay unchanged this long before its files are compared: an editor's truncate,
// write, rename and attribute change make one change, and a half-written file is never used.
inline constexpr std::uint32_t quietWindowMs = 250;
// How often a changed file that cannot be read yet is tried again.
inline constexpr std::uint32_t unreadableRetryMs = 250;

// A 64-bit hash of `size` bytes (xxHash64, seed 0).
std::uint64_t contentHash(const void* bytes, std::size_t size);

// One file as read at one moment.
struct FileSnapshot {
    FileState state = FileState::absent;
    std::uint64_t size = 0; // readable files only
    std::uint64_t hash = 0; // contentHash of the bytes, readable files only
};

FileSnapshot snapshotOf(FileState state, const void* bytes, std::size_t size);

// The snapshot of a readable file over fileSizeLimit, which is never read: its size and a hash of
// its last-write time and identity, so that any write to it shows as a change.
FileSnapshot snapshotOfLargeFile(const FileFacts& facts);

// The bytes the game was last handed for a file, or, for one never handed over, the bytes it
// had when watching started. Unknown for a file that was absent then or has been deleted since.
struct Baseline {
    bool known = false;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
};

enum class FileChange {
    none,       // same bytes as the baseline, or absent without one
    changed,    // readable with other bytes, or created (no baseline)
    vanished,   // absent, with a baseline
    unreadable, // there but unreadable: cannot tell yet
};

// The comparison of one file's snapshot with its baseline, by size and hash.
FileChange compareWithBaseline(const Baseline& baseline, const FileSnapshot& snapshot);

inline constexpr std::size_t trackedFileLimit = 32;

// The tracker's whole state; zero-initialised it tracks nothing. `stepOf[i]` is the reload step
// (a bit index of the answered masks) of file i, for fileCount files.
struct ChangeTracker {
    std::size_t fileCount = 0;
    std::uint8_t stepOf[trackedFileLimit] = {};
    Baseline baselines[trackedFileLimit] = {};
    bool retrying[trackedFileLimit] = {}; // changed or tested while unreadable: read again
    bool changeNoticed = false;           // a notice came after the last scan
    std::uint32_t lastNotice = 0;         // tick count of the latest notice
    std::uint32_t lastScan = 0;           // tick count of the latest scan
};

// Starts tracking `count` files (at most trackedFileLimit) with the steps given: every readable
// snapshot becomes its file's baseline; nothing is pending.
void startTracking(ChangeTracker& tracker, const std::uint8_t* stepOf, const FileSnapshot* now,
                   std::size_t count);

// A change notice from the folder at tick count `now`: the quiet window starts again.
void noticeChange(ChangeTracker& tracker, std::uint32_t now);

// Whether the files are to be read and compared at `now`: the folder has been quiet for the
// window since a notice, or a file is waiting to become readable and the retry time has come.
// Tick counts wrap; elapsed times are taken modulo 2^32.
bool scanDue(const ChangeTracker& tracker, std::uint32_t now);

// Whether the folder has been quiet for the window since a notice: a scan then reads every file.
// A retry while the folder is still changing, or with no notice at all, reads only the files
// waiting to become readable (scanReads): another file may be half-written, or has not changed.
bool quietSinceNotice(const ChangeTracker& tracker, std::uint32_t now);
bool scanReads(const ChangeTracker& tracker, std::size_t file, std::uint32_t now);

// Takes a scan made at `now` (one snapshot per file; those of files scanReads leaves out are
// ignored) and answers the steps whose files changed. A vanished file loses its baseline and runs
// nothing; an unreadable one is retried. Baselines of changed files stay as they were until the
// pass hands the files over (keepBaseline). A retry leaves a pending quiet window running.
std::uint32_t takeScan(ChangeTracker& tracker, const FileSnapshot* scan, std::uint32_t now);

// What a reload pass did with file i: handed its bytes to the game or refused them (the same for
// the tracker, so a refusal does not come back until the file changes again): they become its
// baseline; or it found the file absent, or could not read it.
void keepBaseline(ChangeTracker& tracker, std::size_t file, const FileSnapshot& snapshot);
void foundAbsent(ChangeTracker& tracker, std::size_t file);
void foundUnreadable(ChangeTracker& tracker, std::size_t file);
