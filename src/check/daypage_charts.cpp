// The day page's figures: a chart for each changed variable, a curve (daypage_curve.cpp) or a
// colour's strips (daypage_colour.cpp), and what both kinds share: the samples they can place, the
// caption with what they cannot, the plot and its hour axis.
#include <algorithm>
#include <cmath>

#include "check/daypage_parts.h"

namespace daypage {
namespace {

// The size test comes first and guards the read: a missing value and a NaN are both refused.
bool hasNumber(const TimecycleRow& row, std::size_t sample) {
    return sample < row.values.size() && !std::isnan(row.values[sample]);
}

// Gives 0 for an empty list, so the notes can compare the result without a special case.
std::size_t mostValues(const std::vector<const TimecycleRow*>& rows) {
    std::size_t most = 0;
    for (const TimecycleRow* row : rows) {
        most = std::max(most, row->values.size());
    }
    return most;
}

// A sample the chart can place: within the day's samples, a number on both sides in every row.
bool drawn(const std::vector<const TimecycleRow*>& reference,
           const std::vector<const TimecycleRow*>& mine, std::size_t sample) {
    if (sample >= timecycleSampleCount) {
        return false;
    }
    // Goes by the length of the reference list and reads the user's at the same index, so the two
    // must match. A single channel without a number refuses the sample for all.
    for (std::size_t i = 0; i < reference.size(); ++i) {
        if (!hasNumber(*reference[i], sample) || !hasNumber(*mine[i], sample)) {
            return false;
        }
    }
    return true;
}

} // namespace

// The indices come out ascending and may have gaps or be empty, so a caller must not take the
// first one for sample 0 or expect any at all.
std::vector<std::size_t> drawnSamples(const std::vector<const TimecycleRow*>& references,
                                      const std::vector<const TimecycleRow*>& mines) {
    std::vector<std::size_t> samples;
    for (std::size_t i = 0; i < timecycleSampleCount; ++i) {
        if (drawn(references, mines, i)) {
            samples.push_back(i);
        }
    }
    return samples;
}

// Leaves the svg element open; the caller has to close it. The same width and height go into the
// size and the viewBox, so one unit of the drawing is one pixel. kind becomes the class that the
// style goes by.
void openPlot(Page& page, std::string_view kind, std::string_view height) {
    page.text("<svg class=\"");
    page.text(kind);
    page.text("\" width=\"");
    page.number(width, 0);
    page.text("\" height=\"");
    page.text(height);
    page.text("\" viewBox=\"0 0 ");
    page.number(width, 0);
    page.text(" ");
    page.text(height);
    page.text("\">");
}

// Draws a line and a label per sample hour, both placed by xOf so that they stay aligned with the
// data. top and bottom bound the lines, while y is the baseline of the labels.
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
    // The end of the day has its own label, without a grid line.
    page.text("<text class=\"hour\" x=\"");
    page.number(xOf(24));
    page.text("\" y=\"");
    page.number(y);
    page.text("\">24 h</text>");
}

// Returns an empty string when all can be drawn, otherwise up to three notes joined by "; ". Both
// lists must be equally long, as rows are compared in pairs.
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
    // A difference in any pair brings up this note, but the counts in it are those of the longest
    // row on each side.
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

// The names and the note are escaped, as they are data; an empty note leaves out its span
// altogether.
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

// Keeps the order of the places, on which the pairing of the two sides rests. The pointers are
// good only while the regions live unchanged, and the indices are not checked.
std::vector<const TimecycleRow*> rowsOf(const std::vector<TimecycleRegion>& regions,
                                        const std::vector<DayRowPlace>& places) {
    std::vector<const TimecycleRow*> rows;
    for (const DayRowPlace& place : places) {
        rows.push_back(&regions[place.region].rows[place.row]);
    }
    return rows;
}

// Finds the rows of both sides, then wraps the drawing in a figure that also carries region and
// variable as data attributes, escaped like any other text.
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
        // A curve compares one row with one row, so only the first of each list is used and
        // neither list may be empty.
        curveChart(page, chart, *references[0], *mines[0]);
    }
    page.text("</figure>");
}

} // namespace daypage
