// The day page's charts: a variable's curve over the day, the game's dashed beneath yours, and a
// colour's _r, _g and _b as two strips, the game's above yours; a caption with what is not drawn.
#include <algorithm>
#include <cmath>

#include "check/daypage_parts.h"

namespace daypage {
namespace {

bool hasNumber(const TimecycleRow& row, std::size_t sample) {
    return sample < row.values.size() && !std::isnan(row.values[sample]);
}

// A sample the chart can place: within the day's samples, a number on both sides in every row.
bool drawn(const std::vector<const TimecycleRow*>& reference,
           const std::vector<const TimecycleRow*>& mine, std::size_t sample) {
    if (sample >= timecycleSampleCount) {
        return false;
    }
    for (std::size_t i = 0; i < reference.size(); ++i) {
        if (!hasNumber(*reference[i], sample) || !hasNumber(*mine[i], sample)) {
            return false;
        }
    }
    return true;
}

std::size_t mostValues(const std::vector<const TimecycleRow*>& rows) {
    std::size_t most = 0;
    for (const TimecycleRow* row : rows) {
        most = std::max(most, row->values.size());
    }
    return most;
}

// The chart's geometry: the day runs from x = left (0 h) to left + 24 * hourWidth.
constexpr double left = 44;
constexpr double hourWidth = 12;
constexpr double width = left + 24 * hourWidth + 10;
constexpr double curveTop = 10;
constexpr double curveBottom = 116;

double xOf(double hour) {
    return left + hour * hourWidth;
}

// The sample hours under a chart, at `y`, with a faint line up through the plot.
void hourAxis(Page& page, double top, double bottom, double y) {
    for (const int hour : timecycleSampleHours) {
        page.text("<line class=\"grid\" x1=\"");
        page.number(xOf(hour));
        page.text("\" x2=\"");
        page.number(xOf(hour));
        page.text("\" y1=\"");
        page.number(top);
        page.text("\" y2=\"");
        page.number(bottom);
        page.text("\"/><text class=\"hour\" x=\"");
        page.number(xOf(hour));
        page.text("\" y=\"");
        page.number(y);
        page.text("\">");
        page.text(std::to_string(hour));
        page.text("</text>");
    }
    page.text("<text class=\"hour\" x=\"");
    page.number(xOf(24));
    page.text("\" y=\"");
    page.number(y);
    page.text("\">24 h</text>");
}

// What a chart's caption says of values it cannot draw.
std::string drawingNotes(const std::vector<const TimecycleRow*>& reference,
                         const std::vector<const TimecycleRow*>& mine) {
    std::string notes;
    const auto add = [&](const std::string& note) { notes += (notes.empty() ? "" : "; ") + note; };
    const std::size_t mineValues = mostValues(mine);
    const std::size_t referenceValues = mostValues(reference);
    bool counts = false;
    bool words = false;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        counts = counts || mine[i]->values.size() != reference[i]->values.size();
        for (const double value : mine[i]->values) {
            words = words || std::isnan(value);
        }
        for (const double value : reference[i]->values) {
            words = words || std::isnan(value);
        }
    }
    if (counts) {
        add(std::to_string(mineValues) + (mineValues == 1 ? " value" : " values") + " in yours, " +
            std::to_string(referenceValues) + " in the game's copy: drawn where both have one");
    }
    if (words) {
        add("a value that is not a number is not drawn");
    }
    if (std::max(mineValues, referenceValues) > timecycleSampleCount) {
        add("the day has " + std::to_string(timecycleSampleCount) +
            " samples: values past them are not drawn");
    }
    return notes;
}

void caption(Page& page, const DayChart& chart, const std::string& notes) {
    page.text("<figcaption><span class=\"region\">");
    page.escaped(chart.region);
    page.text("</span> <span class=\"variable\">");
    page.escaped(chart.name);
    page.text("</span>");
    if (!notes.empty()) {
        page.text("<span class=\"note\">");
        page.escaped(notes);
        page.text("</span>");
    }
    page.text("</figcaption>");
}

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

// A colour as the strips show it: each channel clamped to 0..1, then 255 times it.
void appendColour(Page& page, const std::vector<const TimecycleRow*>& rows, std::size_t sample) {
    page.text("rgb(");
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const double value = std::clamp(rows[channel]->values[sample], 0.0, 1.0);
        page.number(std::round(value * 255), 0);
        page.text(channel < 2 ? "," : ")");
    }
}

std::string channelsText(const std::vector<const TimecycleRow*>& rows, std::size_t sample) {
    return "r " + valueText(rows[0]->values[sample]) + " g " + valueText(rows[1]->values[sample]) +
           " b " + valueText(rows[2]->values[sample]);
}

void colourChart(Page& page, const DayChart& chart,
                 const std::vector<const TimecycleRow*>& references,
                 const std::vector<const TimecycleRow*>& mines) {
    std::vector<std::size_t> samples;
    for (std::size_t i = 0; i < timecycleSampleCount; ++i) {
        if (drawn(references, mines, i)) {
            samples.push_back(i);
        }
    }
    caption(page, chart, drawingNotes(references, mines));
    page.text("<svg class=\"colour\" width=\"");
    page.number(width, 0);
    page.text("\" height=\"94\" viewBox=\"0 0 ");
    page.number(width, 0);
    page.text(" 94\">");
    constexpr double strip = 24;
    constexpr double referenceTop = 6;
    constexpr double mineTop = referenceTop + strip + 4;
    hourAxis(page, referenceTop, mineTop + strip, 86);
    page.text("<text class=\"value\" x=\"");
    page.number(left - 4);
    page.text("\" y=\"22\">game</text><text class=\"value\" x=\"");
    page.number(left - 4);
    page.text("\" y=\"50\">yours</text>");
    if (samples.empty()) {
        page.text("</svg>");
        return;
    }
    const bool wraps = samples.front() == 0;
    const unsigned first = page.gradients;
    page.gradients += 2;
    page.text("<defs>");
    for (unsigned side = 0; side < 2; ++side) {
        const std::vector<const TimecycleRow*>& rows = side == 0 ? references : mines;
        page.text("<linearGradient id=\"day");
        page.text(std::to_string(first + side));
        page.text("\">");
        for (const std::size_t i : samples) {
            page.text("<stop offset=\"");
            page.number(timecycleSampleHours[i] / 24.0, 4);
            page.text("\" stop-color=\"");
            appendColour(page, rows, i);
            page.text("\"/>");
        }
        if (wraps) {
            page.text("<stop offset=\"1\" stop-color=\"");
            appendColour(page, rows, 0);
            page.text("\"/>");
        }
        page.text("</linearGradient>");
    }
    page.text("</defs>");
    for (unsigned side = 0; side < 2; ++side) {
        page.text(side == 0 ? "<rect class=\"strip ref\" x=\"" : "<rect class=\"strip mine\" x=\"");
        page.number(left);
        page.text("\" y=\"");
        page.number(side == 0 ? referenceTop : mineTop);
        page.text("\" width=\"");
        page.number(24 * hourWidth);
        page.text("\" height=\"");
        page.number(strip);
        page.text("\" fill=\"url(#day");
        page.text(std::to_string(first + side));
        page.text(")\"/>");
    }
    // Each sample's values where the pointer rests: from halfway to the sample before to halfway
    // to the one after, over both strips; a changed one marked below its strip.
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const double hour = timecycleSampleHours[samples[k]];
        const double from = k == 0 ? 0 : (timecycleSampleHours[samples[k - 1]] + hour) / 2;
        const double to =
            k + 1 == samples.size() ? 24 : (hour + timecycleSampleHours[samples[k + 1]]) / 2;
        const std::size_t i = samples[k];
        bool changed = false;
        std::string differences;
        for (std::size_t channel = 0; channel < 3; ++channel) {
            changed = changed || daySampleChanged(*references[channel], *mines[channel], i);
            differences += ' ';
            differences +=
                differenceText(mines[channel]->values[i] - references[channel]->values[i]);
        }
        const std::string title = hourText(i) + ": game " + channelsText(references, i) +
                                  ", yours " + channelsText(mines, i) + ", difference" +
                                  differences;
        page.text("<rect class=\"hit\" x=\"");
        page.number(xOf(from));
        page.text("\" y=\"");
        page.number(referenceTop);
        page.text("\" width=\"");
        page.number((to - from) * hourWidth);
        page.text("\" height=\"");
        page.number(mineTop + strip - referenceTop);
        page.text("\"><title>");
        page.escaped(title);
        page.text("</title></rect>");
        if (changed) {
            const double x = xOf(hour);
            const double y = mineTop + strip + 1;
            page.text("<polygon class=\"changed\" points=\"");
            page.point(x - 4, y + 6);
            page.point(x + 4, y + 6);
            page.point(x, y);
            page.out.back() = '"';
            page.text("><title>");
            page.escaped(title);
            page.text("</title></polygon>");
        }
    }
    page.text("</svg>");
}

} // namespace

std::vector<const TimecycleRow*> rowsOf(const std::vector<TimecycleRegion>& regions,
                                        const std::vector<DayRowPlace>& places) {
    std::vector<const TimecycleRow*> rows;
    for (const DayRowPlace& place : places) {
        rows.push_back(&regions[place.region].rows[place.row]);
    }
    return rows;
}

void chart(Page& page, const DayComparison& comparison, const DayChart& chart) {
    const std::vector<const TimecycleRow*> references =
        rowsOf(comparison.reference, chart.reference);
    const std::vector<const TimecycleRow*> mines = rowsOf(comparison.mine, chart.mine);
    page.text(chart.kind == DayChartKind::colour ? "<figure class=\"chart colour\" data-region=\""
                                                 : "<figure class=\"chart curve\" data-region=\"");
    page.escaped(chart.region);
    page.text("\" data-variable=\"");
    page.escaped(chart.name);
    page.text("\">");
    if (chart.kind == DayChartKind::colour) {
        colourChart(page, chart, references, mines);
    } else {
        curveChart(page, chart, *references[0], *mines[0]);
    }
    page.text("</figure>");
}

} // namespace daypage
