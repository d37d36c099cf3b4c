// The day page's curve: a variable over the day, the game's dashed beneath yours, a dot at each
// sample.
#include <algorithm>
#include <cmath>

#include "check/daypage_parts.h"

namespace daypage {
namespace {

// The plot, from its top to its bottom; the hour axis goes below.
constexpr double curveTop = 10;
constexpr double curveBottom = 116;

// Where a curve's values go up the plot, from the lowest value drawn to the highest.
struct CurveScale {
    double lowest;
    double highest;
    double bottomValue; // at the plot's bottom
    double span;        // from the bottom to the top

    double yOf(double value) const {
        return curveBottom - (value - bottomValue) / span * (curveBottom - curveTop);
    }
};

CurveScale curveScale(const TimecycleRow& reference, const TimecycleRow& mine,
                      const std::vector<std::size_t>& samples) {
    double lowest = INFINITY;
    double highest = -INFINITY;
    for (const std::size_t i : samples) {
        lowest = std::min({lowest, reference.values[i], mine.values[i]});
        highest = std::max({highest, reference.values[i], mine.values[i]});
    }
    // A flat day gets room around it; any other fills the plot, with a margin.
    const double span = highest - lowest;
    const double margin = span > 0 ? span * 0.08 : std::max(std::abs(highest), 1.0) * 0.1;
    return {lowest, highest, lowest - margin, span + 2 * margin};
}

// The lowest and the highest value beside the plot; a flat day's once.
void valueLabels(Page& page, const CurveScale& scale) {
    for (const double value : {scale.lowest, scale.highest}) {
        page.text("<text class=\"value\" x=\"");
        page.number(left - 4);
        page.text("\" y=\"");
        page.number(scale.yOf(value) + 3);
        page.text("\">");
        page.escaped(valueText(value));
        page.text("</text>");
        if (scale.highest == scale.lowest) {
            break;
        }
    }
}

// The game's curve and yours through the samples drawn.
void curves(Page& page, const TimecycleRow& reference, const TimecycleRow& mine,
            const std::vector<std::size_t>& samples, const CurveScale& scale) {
    // The day goes round: midnight's value again at 24 h.
    const bool wraps = samples.front() == 0;
    for (const TimecycleRow* row : {&reference, &mine}) {
        page.text(row == &reference ? "<polyline class=\"ref\" points=\""
                                    : "<polyline class=\"mine\" points=\"");
        for (const std::size_t i : samples) {
            page.point(xOf(timecycleSampleHours[i]), scale.yOf(row->values[i]));
        }
        if (wraps) {
            page.point(xOf(24), scale.yOf(row->values[0]));
        }
        page.out.back() = '"';
        page.text("/>");
    }
}

// A dot on your curve at each sample drawn, large where you changed it, with both values.
void sampleDots(Page& page, const TimecycleRow& reference, const TimecycleRow& mine,
                const std::vector<std::size_t>& samples, const CurveScale& scale) {
    for (const std::size_t i : samples) {
        const bool changed = daySampleChanged(reference, mine, i);
        page.text(changed ? "<circle class=\"changed\" r=\"4\" cx=\""
                          : "<circle class=\"same\" r=\"2.5\" cx=\"");
        page.number(xOf(timecycleSampleHours[i]));
        page.text("\" cy=\"");
        page.number(scale.yOf(mine.values[i]));
        page.text("\"><title>");
        page.escaped(hourText(i) + ": game " + valueText(reference.values[i]) + ", yours " +
                     valueText(mine.values[i]) + ", difference " +
                     differenceText(mine.values[i] - reference.values[i]));
        page.text("</title></circle>");
    }
}

} // namespace

void curveChart(Page& page, const DayChart& chart, const TimecycleRow& reference,
                const TimecycleRow& mine) {
    const std::vector<const TimecycleRow*> references{&reference};
    const std::vector<const TimecycleRow*> mines{&mine};
    const std::vector<std::size_t> samples = drawnSamples(references, mines);
    caption(page, chart, drawingNotes(references, mines));
    openPlot(page, "curve", "140");
    hourAxis(page, curveTop, curveBottom, 130);
    if (!samples.empty()) {
        const CurveScale scale = curveScale(reference, mine, samples);
        valueLabels(page, scale);
        curves(page, reference, mine, samples, scale);
        sampleDots(page, reference, mine, samples, scale);
    }
    page.text("</svg>");
}

} // namespace daypage
