// Points the game's own path buffers at the plugin folder's copies, once, before the script loop.
#pragma once

// Writes each plugin path and one zero byte into its buffer; null buffers are skipped. The game's
// texts are never restored.
void redirectDataPaths();
