#include "reload/stepfiles.h"

#include <string_view>

#include "game/datapaths.h"

namespace {

// The weather timecycles in the order of the game's table, which the pass keeps: the one list of
// their names, from which each one's paths and shown name are made.
constexpr std::string_view timecycleNames[timecycleFileCount] = {
    "w_extrasunny.xml", "w_clear.xml",    "w_clouds.xml",    "w_smog.xml",     "w_foggy.xml",
    "w_overcast.xml",   "w_rain.xml",     "w_thunder.xml",   "w_clearing.xml", "w_neutral.xml",
    "w_snow.xml",       "w_blizzard.xml", "w_snowlight.xml", "w_xmas.xml",     "w_halloween.xml",
};

constexpr std::string_view pluginFolder = "Glowmender/";
constexpr std::string_view gameTimecycleFolder = "common:/data/timecycle/";
constexpr std::string_view pluginTimecycleFolder = "Glowmender/timecycle/";
constexpr std::string_view shownTimecycleFolder = "timecycle\\";

// A text made at compile time, zero-terminated, with room for the longest path made here.
constexpr std::size_t textRoom = 48;
struct Text {
    char chars[textRoom] = {};
};

constexpr Text joined(std::string_view folder, std::string_view name) {
    Text text;
    std::size_t at = 0;
    for (const char c : folder) {
        text.chars[at++] = c;
    }
    for (const char c : name) {
        text.chars[at++] = c;
    }
    return text;
}

constexpr bool everyTimecycleTextFits() {
    for (const std::string_view name : timecycleNames) {
        if (gameTimecycleFolder.size() + name.size() >= textRoom) {
            return false;
        }
    }
    return true;
}
static_assert(everyTimecycleTextFits());

struct TimecycleTexts {
    Text game[timecycleFileCount];   // "common:/data/timecycle/w_rain.xml"
    Text plugin[timecycleFileCount]; // "Glowmender/timecycle/w_rain.xml"
    Text shown[timecycleFileCount];  // "timecycle\w_rain.xml"
};

constexpr TimecycleTexts makeTimecycleTexts() {
    TimecycleTexts texts;
    for (std::size_t i = 0; i < timecycleFileCount; ++i) {
        texts.game[i] = joined(gameTimecycleFolder, timecycleNames[i]);
        texts.plugin[i] = joined(pluginTimecycleFolder, timecycleNames[i]);
        texts.shown[i] = joined(shownTimecycleFolder, timecycleNames[i]);
    }
    return texts;
}
constexpr TimecycleTexts timecycleTexts = makeTimecycleTexts();

// Every file the pass tests, numbered in its order, and each step's run of them.
struct FileTable {
    StepFile files[passFileCount] = {};
    const char* paths[passFileCount] = {};
    const char* gameTimecycles[timecycleFileCount] = {};
    const char* pluginTimecycles[timecycleFileCount] = {};
    std::size_t stepStart[reloadStepCount + 1] = {}; // the last one: the end of the last step
    StepFileRule rules[reloadStepCount] = {};
};

constexpr FileTable makeFileTable() {
    FileTable table;
    std::size_t count = 0;
    std::size_t step = 0;
    const auto add = [&](const char* path, const char* shown) {
        // Only the game's own text format goes unparsed.
        const bool xml = std::string_view(path).ends_with(".xml");
        table.files[count] = {path, shown, static_cast<std::uint8_t>(count), xml};
        table.paths[count] = path;
        ++count;
    };
    // A file of the plugin folder itself is shown by its name.
    const auto addOwn = [&](const char* path) { add(path, path + pluginFolder.size()); };
    const auto beginStep = [&](StepFileRule rule) {
        table.stepStart[step] = count;
        table.rules[step] = rule;
        ++step;
    };
    // The steps in the pass's order (ReloadStepIndex).
    beginStep(StepFileRule::one);
    addOwn(visualSettingsFile);
    beginStep(StepFileRule::one);
    addOwn(waterTuneFile);
    beginStep(StepFileRule::one);
    addOwn(cloudsFile);
    beginStep(StepFileRule::one);
    addOwn(vfxLightningFile);
    beginStep(StepFileRule::one);
    addOwn(weatherFile);
    beginStep(StepFileRule::each);
    for (std::size_t i = 0; i < timecycleFileCount; ++i) {
        table.gameTimecycles[i] = timecycleTexts.game[i].chars;
        table.pluginTimecycles[i] = timecycleTexts.plugin[i].chars;
        add(timecycleTexts.plugin[i].chars, timecycleTexts.shown[i].chars);
    }
    beginStep(StepFileRule::one);
    addOwn(cloudKeyframesFile);
    beginStep(StepFileRule::allInOrder);
    for (const char* lensFlare : lensFlareFiles) {
        addOwn(lensFlare);
    }
    table.stepStart[step] = count;
    return table;
}
constexpr FileTable fileTable = makeFileTable();
static_assert(fileTable.stepStart[reloadStepCount] == passFileCount,
              "passFileCount counts every file of the steps");

struct StepLists {
    StepFileList lists[reloadStepCount];
};

constexpr StepLists makeStepLists() {
    StepLists steps{};
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        const std::size_t first = fileTable.stepStart[step];
        steps.lists[step] = {&fileTable.files[first], fileTable.stepStart[step + 1] - first,
                             fileTable.rules[step]};
    }
    return steps;
}
constexpr StepLists stepLists = makeStepLists();

} // namespace

const StepFile (&passFiles)[passFileCount] = fileTable.files;
const char* const (&passFilePaths)[passFileCount] = fileTable.paths;
const StepFileList (&reloadStepFiles)[reloadStepCount] = stepLists.lists;
const char* const (&gameTimecyclePaths)[timecycleFileCount] = fileTable.gameTimecycles;
const char* const (&pluginTimecyclePaths)[timecycleFileCount] = fileTable.pluginTimecycles;

std::size_t stepOfFile(std::size_t file) {
    for (std::size_t step = 0; step < reloadStepCount; ++step) {
        if (file < fileTable.stepStart[step + 1]) {
            return step;
        }
    }
    return reloadStepCount;
}

std::span<const char* const> stepFilePaths(std::size_t step) {
    const std::size_t first = fileTable.stepStart[step];
    return {passFilePaths + first, fileTable.stepStart[step + 1] - first};
}
