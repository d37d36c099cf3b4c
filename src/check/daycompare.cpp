#include "check/daycompare.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace {

constexpr std::uint32_t none = 0xFFFFFFFF;

// Each name's places in a list, in order, so that the k-th of a name finds the k-th of the other.
template <typename Item> struct Places {
    explicit Places(const std::vector<Item>& items) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            byName[items[i].name].push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::uint32_t find(const std::string& name, std::size_t occurrence) const {
        const auto found = byName.find(name);
        return found == byName.end() || occurrence >= found->second.size()
                   ? none
                   : found->second[occurrence];
    }
    std::unordered_map<std::string, std::vector<std::uint32_t>> byName;
};

// For each item, how many before it share its name.
template <typename Item> std::vector<std::uint32_t> occurrences(const std::vector<Item>& items) {
    std::unordered_map<std::string_view, std::uint32_t> seen;
    std::vector<std::uint32_t> result;
    result.reserve(items.size());
    for (const Item& item : items) {
        result.push_back(seen[item.name]++);
    }
    return result;
}

bool rowChanged(const TimecycleRow& reference, const TimecycleRow& mine) {
    const std::size_t count = std::max(reference.values.size(), mine.values.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (daySampleChanged(reference, mine, i)) {
            return true;
        }
    }
    return false;
}

double rowChange(const TimecycleRow& reference, const TimecycleRow& mine) {
    double lowest = INFINITY;
    double highest = -INFINITY;
    for (const double value : reference.values) {
        if (!std::isnan(value)) {
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
    }
    const double range = highest >= lowest ? highest - lowest : 0;
    double change = 0;
    const std::size_t count = std::min(reference.values.size(), mine.values.size());
    for (std::size_t i = 0; i < count; ++i) {
        const double r = reference.values[i];
        const double m = mine.values[i];
        if (!std::isnan(r) && !std::isnan(m)) {
            change = std::max(change, std::abs(m - r) / std::max({std::abs(r), range, 1e-6}));
        }
    }
    return change;
}

std::string withoutChannel(const std::string& name) {
    return name.substr(0, name.size() - 2);
}

bool endsWith(const std::string& name, std::string_view end) {
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The variables of one region found on both sides.
void compareRegion(DayComparison& comparison, std::uint32_t referenceRegion,
                   std::uint32_t mineRegion) {
    const std::vector<TimecycleRow>& referenceRows = comparison.reference[referenceRegion].rows;
    const std::vector<TimecycleRow>& mineRows = comparison.mine[mineRegion].rows;
    const std::string region = dayRegionName(comparison.mine, mineRegion);
    const Places<TimecycleRow> referencePlaces(referenceRows);
    const Places<TimecycleRow> minePlaces(mineRows);
    const std::vector<std::uint32_t> mineOccurrences = occurrences(mineRows);

    std::vector<std::uint32_t> counterpart(mineRows.size(), none);
    std::vector<bool> referenceMatched(referenceRows.size(), false);
    for (std::size_t m = 0; m < mineRows.size(); ++m) {
        counterpart[m] = referencePlaces.find(mineRows[m].name, mineOccurrences[m]);
        if (counterpart[m] != none) {
            referenceMatched[counterpart[m]] = true;
        } else {
            comparison.onlyMine.push_back(region + " " + mineRows[m].name);
        }
    }
    for (std::size_t r = 0; r < referenceRows.size(); ++r) {
        if (!referenceMatched[r]) {
            comparison.onlyReference.push_back(
                dayRegionName(comparison.reference, referenceRegion) + " " + referenceRows[r].name);
        }
    }

    std::vector<bool> inColour(mineRows.size(), false);
    for (std::size_t m = 0; m < mineRows.size(); ++m) {
        if (inColour[m] || counterpart[m] == none) {
            continue;
        }
        std::vector<std::uint32_t> rows{static_cast<std::uint32_t>(m)};
        DayChartKind kind = DayChartKind::curve;
        std::string name = mineRows[m].name;
        // The first X_r of a region with an X_g and an X_b, each on both sides, is a colour.
        if (endsWith(name, "_r") && mineOccurrences[m] == 0) {
            const std::string base = withoutChannel(name);
            const std::uint32_t green = minePlaces.find(base + "_g", 0);
            const std::uint32_t blue = minePlaces.find(base + "_b", 0);
            if (green != none && blue != none && counterpart[green] != none &&
                counterpart[blue] != none && !inColour[green] && !inColour[blue]) {
                rows = {static_cast<std::uint32_t>(m), green, blue};
                kind = DayChartKind::colour;
                name = base;
                for (const std::uint32_t row : rows) {
                    inColour[row] = true;
                }
            }
        }
        bool changed = false;
        double change = 0;
        for (const std::uint32_t row : rows) {
            const TimecycleRow& before = referenceRows[counterpart[row]];
            if (rowChanged(before, mineRows[row])) {
                changed = true;
                ++comparison.changedVariables;
                change = std::max(change, rowChange(before, mineRows[row]));
            } else {
                ++comparison.unchangedVariables;
            }
        }
        if (!changed) {
            continue;
        }
        DayChart chart{kind, region, name, {}, {}, change};
        for (const std::uint32_t row : rows) {
            chart.reference.push_back({referenceRegion, counterpart[row]});
            chart.mine.push_back({mineRegion, row});
        }
        comparison.charts.push_back(std::move(chart));
    }
}

} // namespace

bool daySampleChanged(const TimecycleRow& reference, const TimecycleRow& mine, std::size_t sample) {
    const bool inReference = sample < reference.values.size();
    const bool inMine = sample < mine.values.size();
    if (inReference != inMine) {
        return true;
    }
    if (!inReference) {
        return false;
    }
    const double r = reference.values[sample];
    const double m = mine.values[sample];
    if (std::isnan(r) || std::isnan(m)) {
        // Two tokens that are no numbers cannot be told apart here: the shape notes tell of them.
        return std::isnan(r) != std::isnan(m);
    }
    return r != m;
}

std::string dayRegionName(const std::vector<TimecycleRegion>& regions, std::size_t index) {
    return regions[index].name.empty() ? "region " + std::to_string(index + 1)
                                       : regions[index].name;
}

DayComparison compareDay(std::vector<TimecycleRegion> reference,
                         std::vector<TimecycleRegion> mine) {
    DayComparison comparison;
    comparison.reference = std::move(reference);
    comparison.mine = std::move(mine);
    const Places<TimecycleRegion> referencePlaces(comparison.reference);
    const std::vector<std::uint32_t> mineOccurrences = occurrences(comparison.mine);
    std::vector<bool> referenceMatched(comparison.reference.size(), false);
    const auto wholeRegion = [](const std::vector<TimecycleRegion>& regions, std::size_t index) {
        const std::size_t rows = regions[index].rows.size();
        const std::string& name = regions[index].name;
        return (name.empty() ? dayRegionName(regions, index) : "region " + name) + " (" +
               std::to_string(rows) + (rows == 1 ? " variable)" : " variables)");
    };
    for (std::size_t m = 0; m < comparison.mine.size(); ++m) {
        const std::uint32_t r = referencePlaces.find(comparison.mine[m].name, mineOccurrences[m]);
        if (r == none) {
            comparison.onlyMine.push_back(wholeRegion(comparison.mine, m));
            continue;
        }
        referenceMatched[r] = true;
        compareRegion(comparison, r, static_cast<std::uint32_t>(m));
    }
    for (std::size_t r = 0; r < comparison.reference.size(); ++r) {
        if (!referenceMatched[r]) {
            comparison.onlyReference.push_back(wholeRegion(comparison.reference, r));
        }
    }
    // The largest change first; a stable sort keeps the file's order among equals.
    std::stable_sort(comparison.charts.begin(), comparison.charts.end(),
                     [](const DayChart& a, const DayChart& b) { return a.change > b.change; });
    return comparison;
}
