// The checker's notes on folders beside the plugin folder named like the plugin's copy folders
// (reload/copyfolders.h) that the plugin does not take as its own, as they hold no marker: it
// leaves them alone. Glowmender 1.1.0 made its copy folders without one.
#pragma once

#include <string>
#include <vector>

#include "check/checker.h"

// One note line per such folder among `entries` (the game folder's), in name order; empty when
// there is none. Notes, not problems.
std::string copyFolderNotes(const CheckerPlatform& platform, const std::string& gameFolder,
                            const std::vector<FolderEntry>& entries);
