// The files each reload step tests, in the pass's order: shared by the plugin's pass, live editing
// and the checker program, which judges a folder as the pass would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "game/gameinterface.h"

inline constexpr std::size_t reloadStepCount = 8;

// Indexes into the steps, in the order the pass runs them.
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

// How a step decides which of its files the game is handed.
enum class StepFileRule : std::uint8_t {
    one,        // its one file
    allInOrder, // all of them, tested in order while present (lens flares)
    each,       // every one present, each on its own (timecycles)
};

// One plugin file a step tests.
struct StepFile {
    const char* path;   // plugin-relative, as the game's path buffer or argument receives it
    const char* shown;  // as messages name it: "clouds.xml", "timecycle\w_rain.xml"
    std::uint8_t index; // its place in passFiles
    bool xmlChecked;    // the file check parses it as XML (all but the game's own text format)
};

// Every file the pass tests, in its order: the steps' files one after the other.
inline constexpr std::size_t passFileCount = 9 + timecycleFileCount;
extern const StepFile (&passFiles)[passFileCount];
// Their paths alone, in the same order: the names the name notes know.
extern const char* const (&passFilePaths)[passFileCount];

// A set of those files, bit i for passFiles[i].
using FileMask = std::uint32_t;
static_assert(passFileCount <= 32, "a file set holds every file the pass tests");
inline constexpr FileMask fileBit(std::size_t file) {
    return FileMask{1} << file;
}

// Each step's files (a run of passFiles), their count and rule, index i belonging to step i.
struct StepFileList {
    const StepFile* files;
    std::size_t count;
    StepFileRule rule;
};
extern const StepFileList (&reloadStepFiles)[reloadStepCount];

inline constexpr std::size_t mostFilesOfAStep = timecycleFileCount;

// The paths of a step's files: a run of passFilePaths.
std::span<const char* const> stepFilePaths(std::size_t step);

// The step whose files include passFiles[file].
std::size_t stepOfFile(std::size_t file);

// The game's own timecycle paths and the plugin's, index i belonging to record i of the game's
// timecycle table.
extern const char* const (&gameTimecyclePaths)[timecycleFileCount];
extern const char* const (&pluginTimecyclePaths)[timecycleFileCount];
