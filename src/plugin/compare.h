// The compare key: flips the game between the plugin's files and its own, so that a modder sees
// what an edit changed. The game's own files are shown by putting the game's texts back into the
// path buffers and having the game reload; the plugin's, by redirecting again and reloading.
// Script context only, from the script loop, after the paths were redirected. Free of Windows.
#pragma once

#include <cstdint>
#include <span>

#include "game/redirect.h"
#include "reload/steps.h"

struct Compare {
    bool gameFilesShown = false; // a compare pass ran and nothing has switched back since
    GamePathTexts gameTexts;     // the game's texts of the buffers, kept before redirecting
};

// The steps a compare pass runs: those whose game files the game can find again. Lightning and
// cloud keyframes take the plugin's path as an argument, the game's being unknown; the weather
// step needs its data-file entry; a buffer an earlier copy of the plugin redirected has lost its
// game text.
StepMask comparableSteps(const Compare& compare);

// Puts the game's texts back, runs a pass in which the game reloads its own files for the steps
// whose plugin files are present, and posts "~b~Showing the game's own files~w~ (press KEY to go
// back)" with the name of `compareKey`.
void showGameFiles(Compare& compare, PassContext& context, std::span<const ReloadHooks> hooks,
                   std::uint32_t compareKey);

// Points the buffers at the plugin's copies again, runs the full pass for `cause` with its usual
// messages, and posts "~b~Showing your files~w~".
void showPluginFiles(Compare& compare, PassContext& context, std::span<const ReloadHooks> hooks,
                     ReloadCause cause);
