// A modder's timecycle against the game's copy, variable by variable, for the day report: which
// variables changed, drawn as what, and in which order. Free of any platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reload/timecyclerows.h"

// A row of one side, by its region and its place there.
struct DayRowPlace {
    std::uint32_t region;
    std::uint32_t row;
};

enum class DayChartKind : std::uint8_t {
    curve,  // one variable over the day
    colour, // the _r, _g and _b rows of one name, as a strip of colour over the day
};

// A changed variable, or a colour with a changed channel: one chart of the report.
struct DayChart {
    DayChartKind kind;
    std::string region; // as the report names it: its name, or "region 2" for one without
    std::string name;   // the variable's, or the colour's without its channel ("sky_zenith_col")
    // One row (a curve) or three (red, green, blue), in each side's regions.
    std::vector<DayRowPlace> reference;
    std::vector<DayRowPlace> mine;
    // The largest change of a sample, against the size of the variable: |mine - reference| over
    // the largest of |reference|, the reference's range over the day and 1e-6; of a colour,
    // the largest of its channels'. 0 for a change of the count of values alone.
    double change;
};

struct DayComparison {
    std::vector<TimecycleRegion> reference; // the game's copy, as read
    std::vector<TimecycleRegion> mine;      // the modder's file
    std::vector<DayChart> charts;           // the largest change first; ties in the file's order
    std::size_t changedVariables = 0;       // rows found in both that differ
    std::size_t unchangedVariables = 0;     // rows found in both that do not
    // What one side has and the other lacks, as "GLOBAL sky_zenit_col_r", or a whole region as
    // "region NIGHT (12 variables)"; in the order of the side that has them.
    std::vector<std::string> onlyMine;
    std::vector<std::string> onlyReference;
};

// Regions are matched by name (the second of a name with the second), rows within them by name
// likewise. Rows named X_r, X_g and X_b, found in both, are one colour.
DayComparison compareDay(std::vector<TimecycleRegion> reference, std::vector<TimecycleRegion> mine);

// Whether value `sample` of two rows differs: one has it and the other not, one is a number and
// the other not, or both are numbers and not equal.
bool daySampleChanged(const TimecycleRow& reference, const TimecycleRow& mine, std::size_t sample);

// The name a report gives region `index` of a side: its own, else "region N".
std::string dayRegionName(const std::vector<TimecycleRegion>& regions, std::size_t index);
