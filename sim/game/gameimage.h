// The game's own image as the plugin finds it: signatures, loaders, objects and path buffers.
#pragma once

#include <string>
#include <vector>

#include "scenario.h"

// Checks the image and applies the scenario's switches to it before any plugin loads. False,
// with the reason in `error`, when the image is not as the plugin expects it or a switch is
// unknown: the game then refuses to run.
bool prepareGameImage(const std::vector<Switch>& switches, std::string& error);

// Actions a scenario asked to happen inside a loader; loaders call this while running.
void setLoaderActions(const std::vector<LoaderAction>& actions);
void runLoaderActions(const char* loader);
