// What the reload hotkey does.
#pragma once

// Reloads every data file present in the plugin folder through the game's loaders, in a fixed
// order of eight steps, posting one message per step that ran. No wait, no log line: the whole
// pass runs within one frame. Script context only, after the game addresses were resolved and
// the paths redirected.
void runReloadPass();
