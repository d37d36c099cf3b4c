// How a pass finds the files of one step, and whether the step calls the game for them.
#pragma once

#include <span>
#include <string>

#include "reload/steps.h"

// Tests the step's files in order (the lens flares stop at the first that cannot be handed over)
// and answers whether the step calls the game: for its one file, when it is handed over; for the
// lens flares, when all three are; for the timecycles, when any is, and in a save pass only when
// one of them has new bytes, since the call reloads all fifteen. `bytes` holds one string per
// file of the step, for what is read.
bool testStepFiles(const PassContext& context, const ReloadPass& pass,
                   std::span<const ReloadHooks> hooks, bool readBytes, StepHandOver& step,
                   std::string* bytes);
