// A weather timecycle's numbers as the game reads them: its regions (GLOBAL, URBAN), each a list
// of variables, each variable a row of one value per time sample of the day. Free of any
// platform: the checker's day report reads both the modder's file and the game's copy with it.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

// The hour of the day of each sample, index i for value i of a row. The game sets them in its own
// common:/data/levels/gta5/time.xml, one <sample name hour duration> each, and reads the rows
// against them: dexyfex/CodeWalker (CodeWalker.Core/World/Timecycle.cs) takes the samples' hours
// from there, and public tools that write that file give its first sample as "00:00", hour 0,
// held for 4 hours, which the 5 h after it agrees with. The twelve after midnight are the comment
// row a widely used edited timecycle carries; no public copy of time.xml was found to hold them
// against. The older games spaced their samples unevenly too (gta.wikia.com/TimeCyc_Definition:
// midnight, 5, 6, 7, noon, 19, 20 and 22 h, and 9, 18 and 21 h more in the one before this).
inline constexpr int timecycleSampleHours[] = {0, 5, 6, 7, 8, 9, 13, 17, 18, 19, 20, 21, 22};
inline constexpr std::size_t timecycleSampleCount = std::size(timecycleSampleHours);

struct TimecycleRow {
    std::string name; // the element's name: "sky_zenith_col_r"
    // One per token of the element's own text; NaN for a token that is not a number as the game
    // writes them (an optional sign, digits with an optional fraction, an optional exponent).
    std::vector<double> values;
};

struct TimecycleRegion {
    std::string name;               // its name attribute, as written; empty when it has none
    std::vector<TimecycleRow> rows; // its child elements, in the file's order
};

// The regions of a well-formed timecycle (checkDataFile passed it), in the file's order: every
// element named "region" that is not inside another, wherever it lies (the game's files put
// them in a cycle), with the rows of its child elements. Text outside the regions, such as a
// weather's transition hours, is not a row. Answers false, leaving `regions` empty, when the
// bytes cannot be parsed after all or memory runs out.
bool readTimecycleRows(const void* bytes, std::size_t size, std::vector<TimecycleRegion>& regions);
