// The steps' game calls, beside the table that names them (steps.h, reloadSteps).
#pragma once

#include "reload/steps.h"

// A read path that would not fit the room its buffer or record offers is dropped: the game then
// reads the usual text, and nothing past the room is ever written.
void dropOversizedReadPaths(StepHandOver& step);
