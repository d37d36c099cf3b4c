// The game's own image as the plugin finds it: signatures, loaders, objects and path buffers.
#pragma once

#include <string>
#include <vector>

#include "scenario.h"

// Checks the image and applies the scenario's switches to it before any plugin loads. False,
// with the reason in `error`, when the image is not as the plugin expects it (a signature whose
// first occurrence is not the planted one) or a switch is unknown or malformed: the game then
// refuses to run. Switches:
//   break-signature N        (1 to 8) one byte of signature N changed; it then occurs nowhere
//   datafile-list null       the variable leading to the data-file list holds 0
//   datafile-weather absent  the list has no weather entry
//   datafile-weather redirected  the weather entry already holds "Glowmender/weather.xml", as
//                            an earlier copy of a plugin in this process leaves it
//   datafile-count N         the list's 16-bit count says N (at most the entries it has)
//   move-operand OPERAND past-image   the displacement of one operand a plugin follows names a
//                            place past the end of the image; operands are named by what they
//                            name: visualSettingsLoad, cloudsPath, lensFlarePath0, timecycleFiles,
//                            dataFileListRef, ...
//   move-operand FUNCTION into-data   a function's operand names the game's data instead
//   hide-main-module         Windows cannot describe the main module while plugins load
//                            (between beginPluginLoading and endPluginLoading)
//   loader-hashes            each loader's line names a hash of the bytes it read, so that a
//                            test can tell which of its versions of a file the game read
//   unreadable-page WHERE [guard]
//                            one page of the image made no-access (or, with guard, a guard page)
//                            once the image is checked: WHERE is end (the image's last page) or,
//                            in the big image only, middle (a page of filler code at the image's
//                            middle) or after-signature N (the page right after signature N, not
//                            4, which holds the rest of its block only)
//   clock, weather, weather-drift   the clock and the weather as the run starts (world.h)
// The big image (GTA5-big.exe) is first filled with its filler code.
bool prepareGameImage(const std::vector<Switch>& switches, std::string& error);

// Actions a scenario asked to happen inside a loader. False, with the reason in `error`, for an
// action naming no loader of the game.
bool setLoaderActions(const std::vector<LoaderAction>& actions, std::string& error);
// From now on each loader's line names the FNV-1a hash of the bytes it read, after their count:
// "9 bytes [fnv1a 1a2b3c4d]" (switch loader-hashes).
void nameLoaderHashes();
// Performs, in file order, every action registered for `loader`. Each loader calls it on every
// call, after taking its arguments and before reading any file.
void runLoaderActions(const char* loader);

// Writes "name 0x%016llX" lines: every function, object, buffer and table a plugin should find,
// by the names the plugin gives them, and the data-file list's variable, record and entries.
bool writeGameAddresses(const std::string& path);

// Around the loading of the plugins, the only time the main module may be hidden.
void beginPluginLoading();
void endPluginLoading();

// Once, after the plugins are unloaded: records how every path buffer, the data-file entries and
// the timecycle table were left. False, with an "OVERRUN" line for each, when a byte at or past
// the end of the room a buffer offers a plugin changed: the run then fails.
bool reportGameImage();

// Changes the byte at `offset` in a buffer named as in the OVERRUN lines (cloudsPath, weatherEntry,
// dataFileEntry0, timecycle3, ...), as a plugin writing out of bounds would. False for a buffer
// or byte there is not.
bool scribbleGameBuffer(const std::string& name, std::size_t offset);
