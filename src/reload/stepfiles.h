// The files each reload step tests, in the pass's order: shared by the plugin's pass and by the
// checker program, which judges a folder as the pass would.
#pragma once

#include <cstddef>

#include "game/gameinterface.h"
#include "reload/steps.h"

extern const StepFile visualSettingsFiles[1];
extern const StepFile waterTuneFiles[1];
extern const StepFile cloudsFiles[1];
extern const StepFile vfxLightningFiles[1];
extern const StepFile weatherFiles[1];
extern const StepFile timecycleFiles[timecycleFileCount];
extern const StepFile cloudKeyframesFiles[1];
extern const StepFile lensFlareStepFiles[3];

// Each step's files and how it chooses among them, index i belonging to reloadSteps[i].
struct StepFileList {
    const StepFile* files;
    std::size_t count;
    StepFileRule rule;
};
extern const StepFileList reloadStepFiles[reloadStepCount];

// Every plugin-relative path the pass tests, in its order.
inline constexpr std::size_t passFileCount = 9 + timecycleFileCount;
extern const char* const passFilePaths[passFileCount];
