// Which plugin files changed since the game was last handed them: the live-editing tracker's
// bookkeeping, file by file. Free of Windows, so it is tested natively; live editing feeds it
// tick counts, per-file change notices, what each file's entry says and what it read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"

// A file has to stay unchanged this long before it is read: an editor's truncate, write, rename
// and attribute change make one change, and a half-written file is never used. Each file has a
// window of its own, so a file changing all the time delays no other.
inline constexpr std::uint32_t quietWindowMs = 250;
// How often a changed file that cannot be read yet is tried again.
inline constexpr std::uint32_t unreadableRetryMs = 250;
// How often the entries of the present files are looked at, so that a change no notice tells of
// (a file that is a link to one edited elsewhere) is seen all the same.
inline constexpr std::uint32_t factsCheckMs = 1000;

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
// its times and file index, so that any write to it, and another file under its name, shows as a
// change.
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

struct TrackedFile {
    Baseline baseline;
    bool noticed = false;         // a change was told and the file is waiting to be quiet
    std::uint32_t lastNotice = 0; // tick count of its latest notice
    bool retrying = false;        // unreadable when last read: read again until it is not
    std::uint32_t lastRead = 0;
    FileFacts facts; // its entry as last looked at
};

// The tracker's whole state; zero-initialised it tracks nothing.
struct ChangeTracker {
    std::size_t fileCount = 0;
    TrackedFile files[trackedFileLimit];
    std::uint32_t lastFactsCheck = 0;
};

// Starts tracking `count` files (at most trackedFileLimit): every readable snapshot becomes its
// file's baseline, each entry its facts; nothing is pending.
void startTracking(ChangeTracker& tracker, const FileSnapshot* snapshots, const FileFacts* facts,
                   std::size_t count, std::uint32_t now);

// A change notice for file i at tick count `now`: its quiet window starts again.
void noticeChange(ChangeTracker& tracker, std::size_t file, std::uint32_t now);

// The files to read at `now`: each quiet for the window since its notice, or waiting to become
// readable with its retry time come. Tick counts wrap; elapsed times are taken modulo 2^32.
std::uint32_t filesDue(const ChangeTracker& tracker, std::uint32_t now);

// Whether the entries are to be looked at again (once every factsCheckMs), and what one says:
// an entry other than the one last looked at (at the file's latest notice, its last read, or the
// last such look) counts as a notice at `now`, also for a file inside its window already, which
// was written since its notice. The answer is whether it did.
bool factsCheckDue(const ChangeTracker& tracker, std::uint32_t now);
bool compareFacts(ChangeTracker& tracker, std::size_t file, const FileFacts& facts,
                  std::uint32_t now);
void factsChecked(ChangeTracker& tracker, std::uint32_t now);

// Records file i's entry as a notice of it found it: what its read once quiet must find again.
void factsNoticed(ChangeTracker& tracker, std::size_t file, const FileFacts& facts);

// What a scan of the files `read` found (one snapshot and entry each; the others' are ignored).
struct ScanResult {
    std::uint32_t changed = 0;  // files whose bytes differ from their baseline, or created
    std::uint32_t vanished = 0; // files deleted since their baseline
};
// Takes a scan at `now`: a vanished file loses its baseline; an unreadable one is retried.
// Baselines of changed files stay as they were until a pass hands the files over (keepBaseline).
ScanResult takeScan(ChangeTracker& tracker, std::uint32_t read, const FileSnapshot* snapshots,
                    const FileFacts* facts, std::uint32_t now);

// What a reload pass did with file i: handed its bytes to the game or refused them (the same for
// the tracker, so a refusal does not come back until the file changes again): they become its
// baseline; or it found the file absent, or could not read it.
void keepBaseline(ChangeTracker& tracker, std::size_t file, const FileSnapshot& snapshot);
void foundAbsent(ChangeTracker& tracker, std::size_t file);
void foundUnreadable(ChangeTracker& tracker, std::size_t file, std::uint32_t now);
