// The checker's day report: each timecycle of a game folder's Glowmender\timecycle\ drawn over the
// day against the game's own copy in Glowmender\originals\timecycle\ (the reference of the shape
// notes), as one page for a browser. Free of any platform: the program hands in how to list
// folders and read files, and writes the page itself.
#pragma once

#include <cstddef>
#include <string>

#include "check/checker.h"

// Where the page goes unless the program is told otherwise: beside the game, not in the watched
// Glowmender folder, where a new file would be one more name the plugin does not reload.
inline constexpr const char* dayReportName = "Glowmender-day.html";

struct DayReport {
    std::string page;       // the whole HTML file
    std::size_t files = 0;  // timecycle files named on it
    std::size_t charts = 0; // charts drawn, over all files
};

// The report on the timecycles of `gameFolder` (an existing folder), each file judged by the
// same check as the plugin's and found as Windows finds it, in the pass's order.
DayReport dayReport(const std::string& gameFolder, const CheckerPlatform& platform);
