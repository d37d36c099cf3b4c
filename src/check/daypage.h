// The day report as a page: one self-contained HTML file (inline CSS and SVG, no script, nothing
// it loads from elsewhere) with a chart over the day for each changed variable of each timecycle.
// Free of any platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/daycompare.h"

enum class DayFileState : std::uint8_t {
    compared,         // read beside the game's copy: `comparison` holds what changed
    refused,          // the check refuses the file: `words` are its verdict
    noReference,      // no game's copy: `words` name where it goes
    referenceRefused, // the game's copy cannot be compared: `words` say why
};

struct DayFile {
    std::string shown; // as the report names it: "timecycle\w_rain.xml"
    DayFileState state = DayFileState::compared;
    std::string words;
    DayComparison comparison;
};

// The page for the timecycles of the game folder `gameFolder`, in the order given.
std::string dayPage(std::string_view gameFolder, const std::vector<DayFile>& files);

// `text` as HTML text or an attribute's value: &, <, >, " and ' as character references.
std::string htmlEscaped(std::string_view text);
