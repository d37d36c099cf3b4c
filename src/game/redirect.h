// Points the game's own path buffers at the plugin folder's copies, once, before the script loop.
// Free of Windows.
#pragma once

struct GameAddresses;

// Writes each plugin path and one zero byte into its buffer in `addresses`; null buffers are
// skipped. The game's texts are never restored.
void redirectDataPaths(const GameAddresses& addresses);

// The same, for the buffers of gameAddresses.
void redirectDataPaths();
