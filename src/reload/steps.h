// The eight steps of a reload pass as one table, and the pass that walks it. A key press, a save
// and a comparison with the game's own files all run this one pass; they differ only in which
// steps run, what caused the pass, and whose files the game reads. Features plug in as hook
// records (ReloadHooks), run in list order; the pass knows none of them by name. Free of any
// platform: files, clock and screen come through the Host, the game through gameAddresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "host/host.h"
#include "reload/foldernames.h"
#include "reload/stepfiles.h"
#include "reload/xmlcheck.h"

enum class ReloadCause : std::uint8_t {
    key,      // the reload key was released
    save,     // files in the plugin folder changed
    compare,  // the compare key: the game reloads its own files, or the plugin's again
    previous, // the previous key: the game is handed the version saved before the last
    latest,   // back from the previous versions: the game is handed the last good ones again
};

// Whether a pass flips the game between the versions the plugin keeps, reading no file: every
// file a hook keeps is handed over from what it keeps, every other counts as absent, and no step
// posts its message.
constexpr bool flipsVersions(ReloadCause cause) {
    return cause == ReloadCause::previous || cause == ReloadCause::latest;
}

enum class ReloadMode : std::uint8_t {
    pluginFiles, // the game's loaders read the plugin folder's copies
    gameFiles,   // the game's paths were put back: the loaders read the game's own files, for
                 // every file the game may hold the plugin's bytes of (handed over this session,
                 // held or deleted since as it may be, or there now); the pass reads no plugin
                 // file's bytes, asks no check, posts no per-step message and redirects no
                 // timecycle
};

// What became of one step in one pass.
enum class StepOutcome : std::uint8_t {
    notRun,       // not among the pass's steps
    absent,       // its file (one of the lens flares, every timecycle) is not there
    unreadable,   // present but could not be opened or read; nothing was handed to the game
    refused,      // a file check refused its file (every timecycle file, for step 6)
    loaderFailed, // the loader answered false (steps 1, 2 and 7)
    noGameTarget, // the game has nothing to reload it into (weather without its data-file entry)
    ranOk,        // the loader ran; for loaders that answer nothing, it returned
};

// A file as the pass tested it.
enum class FileFate : std::uint8_t {
    absent,
    unreadable,
    refused,    // read, and refused by a file check; the game was not handed it
    heldBack,   // read and acceptable, but its step did not call the game (lens flares with one
                // of the three missing); or, in a save pass, still being written and kept by no
                // hook: not read, the game keeps what it has of it
    handedOver, // read (when bytes were asked for) and handed to the game's loader
    kept,       // not among the pass's changed files, and not read: a hook keeps its last good
                // bytes, which the game is handed when the step calls it
};

// Why a check refused a file, for whoever reports it.
enum class RefusalReason : std::uint8_t {
    none,
    tooLarge,    // over fileSizeLimit: not parsed
    notValidXml, // at `position`, in the parser's words
    nameClash,   // the folder holds it under several names that differ only in case, none in
                 // its own: which one the game would read is chance
};
struct Refusal {
    RefusalReason reason = RefusalReason::none;
    TextPosition position{0, 0};
    // The parser's words, static text; for a clash the names, "is there as CLOUDS.XML and
    // Clouds.xml, ...", kept by the check that refused until the pass ends.
    const char* description = "";
};

// One file of a step in one pass: how the pass found it, and what the game reads for it.
struct FileHandOver {
    const StepFile* file = nullptr;
    FileFate fate = FileFate::absent;
    // What was read, when a hook asked for the bytes and the file could be read; else null.
    const std::string* bytes = nullptr;
    // Larger than fileSizeLimit: not read at all (bytes stays null).
    bool overLimit = false;
    Refusal refusal;
    // A check's notes on a file it took, each told on the feed by the check itself and written to
    // the reload log (the file check's comment and shape notes, with their colour codes). Owned
    // by the check, and there until the pass ends; empty when there is none to tell.
    std::span<const std::string> notes;
    // Handed over with bytes other than those the game was last handed (every handed-over file
    // counts as new when the pass did not read the bytes, and so does the first after a refusal).
    bool newBytes = false;
    // The path the game's loader reads for this file during the step's call: the plugin path of
    // a file handed over; null for one the game is not pointed at. A hook's beforeCall may point
    // a file elsewhere (a copy of its own); the game's buffers and records hold their usual texts
    // again once the call returns.
    const char* readPath = nullptr;
    // A hook kept a last good version of this file that is gone: the game was pointed at none (a
    // timecycle's record kept the game's own text) for this file refused, unreadable or held back.
    bool lastGoodLost = false;
};

struct StepHandOver {
    std::size_t step = 0;
    std::size_t count = 0; // files tested, in the step's order
    FileHandOver files[mostFilesOfAStep];
};

struct StepRun {
    StepOutcome outcome = StepOutcome::notRun;
    double milliseconds = 0; // from its first file test to its last message
};

// One pass: set cause, steps and mode, then runReload. The pass fills in runs.
struct ReloadPass {
    ReloadCause cause = ReloadCause::key;
    StepMask steps = allSteps;
    ReloadMode mode = ReloadMode::pluginFiles;
    // The files whose bytes changed: the others of a step run are not read where a hook keeps
    // them (a save of one timecycle reads that one). Every file, unless a save pass says less.
    FileMask changed = ~FileMask{0};
    // Files still being written (saved, and not quiet since): never read by this pass, which
    // hands over the last good bytes a hook keeps of them, or nothing.
    FileMask writing = 0;
    const Host* host = nullptr; // set by runReload, for the hooks
    // Set by runReload: the names the pass trusts, which the hooks may trust too.
    const FollowedNames* followed = nullptr;
    StepRun runs[reloadStepCount] = {};
};

// What a hook keeps of a file it is asked about.
enum class Keeping : std::uint8_t {
    nothing, // it keeps nothing of the file
    kept,    // its last good bytes, which it will point the game at in beforeCall
    lost,    // it kept a version that is gone: the file is read and checked afresh, in a pass
             // that flips versions too
};

// A feature's hooks into every pass. Each callback is optional; each record is independent of
// the others. Script context only, inside the pass.
struct ReloadHooks {
    void* user = nullptr;
    // The feature needs each tested file's bytes (read only in plugin-file passes).
    bool readsBytes = false;

    void (*passBegun)(void* user, const ReloadPass& pass) = nullptr;
    // Asked, in plugin-file passes, about a present file outside the pass's changed files (in a
    // flip, about every file): kept when the hook keeps its last good bytes and will point the
    // game at them in beforeCall, so the file need not be read (its fate is then kept).
    Keeping (*keepsFile)(void* user, const ReloadPass& pass, const StepFile& file) = nullptr;
    // Asked about each file that could be read, in plugin-file passes, before anything is handed
    // over; false refuses it (the hook fills in why, file.refusal, and posts its own message),
    // and no later hook is asked. A hook that takes the file may leave notes on it (file.notes);
    // it changes nothing else of the file.
    bool (*checkFile)(void* user, const ReloadPass& pass, FileHandOver& file) = nullptr;
    // Asked, in save passes, about each file read, before the checks: true holds it back (its
    // fate heldBack) as a file still being written is: it was written again after the watch's
    // notices were taken (a saved file after it was found quiet, another one at all), and the
    // change's own pass will hand it over once quiet.
    bool (*holdsBack)(void* user, const ReloadPass& pass, const FileHandOver& file) = nullptr;
    // Around the step's game call, which is made only for what may be handed over. beforeCall
    // may point files at other paths (FileHandOver::readPath).
    void (*beforeCall)(void* user, const ReloadPass& pass, StepHandOver& step) = nullptr;
    void (*afterCall)(void* user, const ReloadPass& pass, const StepHandOver& step,
                      StepOutcome outcome) = nullptr;
    // Every file the step tested, once its fate is known (after the call).
    void (*fileTested)(void* user, const ReloadPass& pass, const FileHandOver& file) = nullptr;
    // After each step the pass ran (absent ones included), with its run filled in.
    void (*stepDone)(void* user, const ReloadPass& pass, std::size_t step) = nullptr;
    // After the last step: the files handed over with new bytes.
    void (*passEnded)(void* user, const ReloadPass& pass, FileMask newBytes) = nullptr;
};

// What the game was last handed of one file.
struct HandedBytes {
    bool given = false;  // the game holds bytes of the plugin's for this file
    bool hashed = false; // and the pass read them: their size and hash
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    // A version was refused since: the next one handed over is news to the player, even with
    // the bytes the game holds (a save undone after a refusal).
    bool refusedSince = false;
};

// What every pass works with: the host, and the bytes the game was last handed of each file.
// Made once by the script; script context only.
struct PassContext {
    Host host;
    HandedBytes handed[passFileCount] = {};
    // The names the folder watch keeps, where it follows the folders: a file they lack is not
    // looked for.
    FollowedNames followed;
};

// A step's game call is given the step's files and makes the game read each file at its
// readPath.
struct StepCall {
    const ReloadPass& pass;
    const StepHandOver& files;
};

// A message a step posts: constant text, so it is never null (no pointer converts to one).
class StepMessage {
  public:
    template <std::size_t Size> consteval StepMessage(const char (&text)[Size]) : text_(text) {}
    const char* text() const { return text_; }

  private:
    const char* text_;
};

// The call of a step whose loader answers nothing: once it returned, the step ran.
struct SureCall {
    void (*call)(const StepCall& call);
};

// What a loader that can fail answered.
enum class CallAnswer : std::uint8_t {
    ran,
    loaderFailed, // it answered false
    noGameTarget, // the game has nothing to reload the file into
};

// The call of a step that can fail, and the message its failure posts.
struct FallibleCall {
    CallAnswer (*call)(const StepCall& call);
    StepMessage failureMessage;
};

// What a step's game call came to, and the message that tells it.
struct StepCallResult {
    StepOutcome outcome; // ranOk, loaderFailed or noGameTarget
    const char* message; // one of the step's messages, never null
};

// A step: its name, its messages, and its game call. Only a step whose call can fail has a
// failure message, and it must have one.
struct ReloadStep {
    const char* name; // as the feed and the log name it: "clouds.xml", "timecycles"
    StepMessage successMessage;
    std::variant<SureCall, FallibleCall> call;

    // Makes the game call; posts nothing.
    StepCallResult callGame(const StepCall& call) const;
};
extern const ReloadStep reloadSteps[reloadStepCount];

// Runs the pass's steps in table order, each to its end before the next: tests its files (reading
// them when a hook asks for bytes), asks the checks, calls its loader for what may be handed over
// and posts its message (plugin-file passes only); in plugin-file passes a key or compare started,
// a present but unreadable file gets one note. No wait. Script context only, after the game
// addresses were resolved and the paths redirected.
void runReload(PassContext& context, ReloadPass& pass, std::span<const ReloadHooks> hooks);

// A pass of these steps, made and run at once.
ReloadPass runReload(PassContext& context, ReloadCause cause, StepMask steps, ReloadMode mode,
                     std::span<const ReloadHooks> hooks);
