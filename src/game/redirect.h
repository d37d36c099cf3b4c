// Points the game's own path buffers at the plugin folder's copies, once, before the script loop;
// and, for a comparison, puts the game's own texts back for a while. Free of Windows.
#pragma once

#include <cstddef>
#include <string>

struct GameAddresses;

// The buffers redirectDataPaths writes: visual settings, water tuning, clouds, the three lens
// flares and the weather entry.
inline constexpr std::size_t redirectedBufferCount = 7;

// What the game's buffers held before the plugin first wrote them, so that the game's own texts
// can be put back.
struct GamePathTexts {
    char* buffers[redirectedBufferCount] = {};           // null: that buffer is not redirected
    const char* pluginTexts[redirectedBufferCount] = {}; // what redirectDataPaths writes there
    // The bytes the plugin's text and its zero overwrite, to be written back; empty when the
    // game's text is unknown: the buffer held the plugin's text already, written by a copy loaded
    // earlier in this process.
    std::string gameBytes[redirectedBufferCount];
};

// The texts the buffers of `addresses` hold now: taken once, before the first redirection.
GamePathTexts keepGameTexts(const GameAddresses& addresses);

// Writes each plugin path and one zero byte into its buffer in `addresses`; null buffers are
// skipped. Nothing else is written or kept.
void redirectDataPaths(const GameAddresses& addresses);

// Writes the kept game texts back into their buffers, so that the game's loaders read the game's
// own files again; a buffer whose game text is unknown keeps the plugin's. redirectDataPaths
// points them at the plugin's copies again.
void restoreGamePaths(const GamePathTexts& texts);

// Whether the buffer that receives the plugin path `pluginText` can show the game's file: false
// for a redirected buffer whose game text is unknown; true for every other path (a buffer that
// is not redirected, or a path that goes to no buffer).
bool gamePathKnown(const GamePathTexts& texts, const char* pluginText);
