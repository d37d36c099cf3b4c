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

} // namespace

void curveChart(Page& page, const DayChart& chart, const TimecycleRow& reference,
                const TimecycleRow& mine) {
    const std::vector<const TimecycleRow*> references{&reference};
    const std::vector<const TimecycleRow*> mines{&mine};
    std::vector<std::size_t> samples;
    double lowest = INFINITY;
    double highest = -INFINITY;
    for (std::size_t i = 0; i < timecycleSampleCount; ++i) {
        if (drawn(references, mines, i)) {
            samples.push_back(i);
            lowest = std::min({lowest, reference.values[i], mine.values[i]});
            highest = std::max({highest, reference.values[i], mine.values[i]});
        }
    }
    caption(page, chart, drawingNotes(references, mines));
    page.text("<svg class=\"curve\" width=\"");
    page.number(width, 0);
    page.text("\" height=\"140\" viewBox=\"0 0 ");
    page.number(width, 0);
    page.text(" 140\">");
    hourAxis(page, curveTop, curveBottom, 130);
    if (samples.empty()) {
        page.text("</svg>");
        return;
    }
    // A flat day gets room around it; any other fills the plot, with a margin.
    double span = highest - lowest;
    const double margin = span > 0 ? span * 0.08 : std::max(std::abs(highest), 1.0) * 0.1;
    const double bottomValue = lowest - margin;
    span += 2 * margin;
    const auto yOf = [&](double value) {
        return curveBottom - (value - bottomValue) / span * (curveBottom - curveTop);
    };
    for (const double value : {lowest, highest}) {
        page.text("<text class=\"value\" x=\"");
        page.number(left - 4);
        page.text("\" y=\"");
        page.number(yOf(value) + 3);
        page.text("\">");
        page.escaped(valueText(value));
        page.text("</text>");
        if (highest == lowest) {
            break;
        }
    }
    // The day goes round: midnight's value again at 24 h.
    const bool wraps = samples.front() == 0;
    for (const TimecycleRow* row : {&reference, &mine}) {
        page.text(row == &reference ? "<polyline class=\"ref\" points=\""
                                    : "<polyline class=\"mine\" points=\"");
        for (const std::size_t i : samples) {
            page.point(xOf(timecycleSampleHours[i]), yOf(row->values[i]));
        }
        if (wraps) {
            page.point(xOf(24), yOf(row->values[0]));
        }
        page.out.back() = '"';
        page.text("/>");
    }
    for (const std::size_t i : samples) {
        const bool changed = daySampleChanged(reference, mine, i);
        page.text(changed ? "<circle class=\"changed\" r=\"4\" cx=\""
                          : "<circle class=\"same\" r=\"2.5\" cx=\"");
        page.number(xOf(timecycleSampleHours[i]));
        page.text("\" cy=\"");
        page.number(yOf(mine.values[i]));
        page.text("\"><title>");
        page.escaped(hourText(i) + ": game " + valueText(reference.values[i]) + ", yours " +
                     valueText(mine.values[i]) + ", difference " +
                     differenceText(mine.values[i] - reference.values[i]));
        page.text("</title></circle>");
    }
    page.text("</svg>");
}

} // namespace daypage
