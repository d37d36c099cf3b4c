// The eight steps of a reload pass as one table, and the pass that walks it. A key press, a save
// and a comparison with the game's own files all run this one pass; they differ only in its
// context: which steps run, what caused the pass, and whose files the game reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "reload/modfiles.h"

inline constexpr std::size_t reloadStepCount = 8;

// Indexes into reloadSteps, in the order the pass runs them.
enum ReloadStepIndex : std::size_t {
    visualSettingsStep,
    waterTuneStep,
    cloudsStep,
    vfxLightningStep,
    weatherStep,
    timecycleStep,
    cloudKeyframesStep,
    lensFlareStep,
};

// A set of steps, bit i for step i.
using StepMask = std::uint32_t;
inline constexpr StepMask stepBit(std::size_t step) {
    return StepMask{1} << step;
}
inline constexpr StepMask allSteps = (StepMask{1} << reloadStepCount) - 1;

enum class ReloadCause : std::uint8_t {
    key,     // the reload key was released
    save,    // files in the plugin folder changed
    compare, // the compare key: the game reloads its own files
};

enum class ReloadMode : std::uint8_t {
    pluginFiles, // the game's loaders read the plugin folder's copies
    gameFiles,   // the game's paths were put back: the loaders read the game's own files; the
                 // pass posts no per-step message, runs no file check and redirects no timecycle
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

// How a step decides which of its files the game is handed.
enum class StepFileRule : std::uint8_t {
    one,        // its one file
    allInOrder, // all of them, tested in order while present (lens flares)
    each,       // every one present, each on its own (timecycles)
};

// One plugin file a step tests.
struct StepFile {
    const char* path;  // plugin-relative, as the game's path buffer or argument receives it
    const char* shown; // as messages name it: "clouds.xml", "timecycle\w_rain.xml"
};

struct ReloadPass;

// What the step's game call is given. `handedOver[i]` is set for each file i of the step that
// the game is to read (only the timecycle step looks at it: its records are pointed at exactly
// those files).
struct StepCall {
    const ReloadPass& pass;
    const bool* handedOver;
};

// A step's files, their count and rule are in reloadStepFiles (reload/stepfiles.h), which the
// checker program shares.
struct ReloadStep {
    const char* name; // as the feed and the log name it: "clouds.xml", "timecycles"
    // Calls the game; answers ranOk, loaderFailed or noGameTarget.
    StepOutcome (*call)(const StepCall& call);
    const char* successMessage;
    const char* failureMessage; // for loaderFailed and noGameTarget; null where never needed
};

extern const ReloadStep reloadSteps[reloadStepCount];

// A file as the pass tested it, for whoever tracks what the game was handed.
enum class FileFate : std::uint8_t {
    absent,
    unreadable,
    refused,    // read, and refused by the file check; the game was not handed it
    heldBack,   // read and acceptable, but its step did not call the game (lens flares with one
                // of the three missing)
    handedOver, // read (when bytes were asked for) and handed to the game's loader
};

// Optional hooks into a pass. Each one is independent of the others, so each feature sets its
// own. All run in the script context, inside the pass.
struct ReloadHooks {
    // Read every tested file's bytes (otherwise a file is only opened and closed). Set it when
    // checkFile or fileTested needs the bytes.
    bool readBytes = false;
    // Read no more than this many bytes of a file: enough to know that a file is too large.
    std::size_t readLimit = SIZE_MAX;

    // Asked before a file is handed to the game, in plugin-file passes only, with its bytes when
    // readBytes is set: false refuses the file, and the step does not hand it over. The hook posts
    // its own message.
    bool (*checkFile)(void* user, const ReloadPass& pass, std::size_t step, const StepFile& file,
                      const std::string& bytes) = nullptr;
    void* checkUser = nullptr;

    // Told of every file the pass tested, once it knows the file's fate (for handed-over files,
    // after the loader ran). `bytes` is null unless readBytes is set and the file was read.
    void (*fileTested)(void* user, const ReloadPass& pass, std::size_t step, const StepFile& file,
                       FileFate fate, const std::string* bytes) = nullptr;
    void* fileUser = nullptr;

    // Told after each step the pass ran (absent ones included), with its run filled in.
    void (*stepDone)(void* user, const ReloadPass& pass, std::size_t step) = nullptr;
    void* stepUser = nullptr;
};

struct StepRun {
    StepOutcome outcome = StepOutcome::notRun;
    double milliseconds = 0; // from its first file test to its last message
};

// One pass: set cause, steps and mode (and hooks), then runReload. The pass fills in runs.
struct ReloadPass {
    ReloadCause cause = ReloadCause::key;
    StepMask steps = allSteps;
    ReloadMode mode = ReloadMode::pluginFiles;
    const ReloadHooks* hooks = nullptr;
    StepRun runs[reloadStepCount] = {};
};

// Runs the pass's steps in table order, each to its end before the next: tests its files, calls
// its loader for what may be handed over, posts its message (plugin-file passes only). In
// plugin-file passes a key started, a present but unreadable file gets one note. No wait, no log
// line. Script context only, after the game addresses were resolved and the paths redirected.
void runReload(ReloadPass& pass);

// A pass of these steps, made and run at once.
inline void runReload(ReloadCause cause, StepMask steps, ReloadMode mode,
                      const ReloadHooks* hooks) {
    ReloadPass pass;
    pass.cause = cause;
    pass.steps = steps;
    pass.mode = mode;
    pass.hooks = hooks;
    runReload(pass);
}
