/*
 * Builds the report in one growing string. dayPage writes the head and introduction, then a
 * section per file; a compared file goes on from its summary to its charts and a table of changed
 * values, while the other states end after one sentence. A chart holds places rather than rows, so
 * these are first resolved to pointers into its DayComparison, where the game's row and the user's
 * row at the same index must be partners. Page is handed along because it holds both the text and
 * the next free gradient id.
 */
#include "check/daypage.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Numbers go through to_chars, which no locale reaches: a comma for a decimal point would break
// every coordinate of the page.
void appendNumber(std::string& out, double value, int decimals) {
    char text[64];
    // Negative zero equals zero, so the test swaps it for plain 0.0; otherwise to_chars would
    // write its minus sign and a coordinate could read "-0.0".
    const auto result = std::to_chars(text, text + sizeof text, value == 0 ? 0.0 : value,
                                      std::chars_format::fixed, decimals);
    // to_chars writes no terminating null, so the end of the text is the pointer it returns.
    out.append(text, result.ptr);
}

// A value as the file gave it: the shortest text that reads back as the same number.
std::string valueText(double value) {
    char text[64];
    // As in appendNumber, negative zero is shown as "0". With no precision given, 0.1 stays "0.1"
    // instead of gaining the digits of its binary form.
    const auto result = std::to_chars(text, text + sizeof text, value == 0 ? 0.0 : value);
    return std::string(text, result.ptr);
}

// A difference, signed, to six significant digits: 0.401 - 0.349 is "+0.052".
std::string differenceText(double difference) {
    // No change gets no sign, and taking it out here leaves only the two signed cases for the end.
    if (difference == 0) {
        return "0";
    }
    char text[64];
    // Six significant digits hide the rounding noise of a binary subtraction, which the shortest
    // exact text would show in full.
    const auto result =
        std::to_chars(text, text + sizeof text, difference, std::chars_format::general, 6);
    // to_chars writes a minus but no plus, so only a positive difference needs its sign added.
    std::string shown(text, result.ptr);
    return difference > 0 ? "+" + shown : shown;
}

// The label of a zero-based sample index: an hour of 5 gives "05:00". An index past the day's
// samples has no hour and is named by its position counted from 1, so in a day of 4 samples index
// 4 would be "value 5". The bound must come before the read of timecycleSampleHours.
std::string hourText(std::size_t sample) {
    if (sample >= timecycleSampleCount) {
        return "value " + std::to_string(sample + 1);
    }
    const int hour = timecycleSampleHours[sample];
    // Piece by piece: GCC 12 warns, wrongly, of a literal put before a temporary.
    std::string text = hour < 10 ? "0" : "";
    text += std::to_string(hour);
    text += ":00";
    return text;
}

// The size is tested first, so a row shorter than the day is never read past its end; a missing
// value and a NaN both count as no number.
bool hasNumber(const TimecycleRow& row, std::size_t sample) {
    return sample < row.values.size() && !std::isnan(row.values[sample]);
}

// A sample the chart can place: within the day's samples, a number on both sides in every row.
bool drawn(const std::vector<const TimecycleRow*>& reference,
           const std::vector<const TimecycleRow*>& mine, std::size_t sample) {
    // Callers use an accepted index on timecycleSampleHours as well as on the rows, so it has to
    // lie within both.
    if (sample >= timecycleSampleCount) {
        return false;
    }
    // The loop runs over the reference rows and uses the same index on the user's, so both lists
    // need the same length. One channel without a number drops the whole sample of a colour.
    for (std::size_t i = 0; i < reference.size(); ++i) {
        if (!hasNumber(*reference[i], sample) || !hasNumber(*mine[i], sample)) {
            return false;
        }
    }
    return true;
}

// The length of the longest row, or 0 for an empty list.
std::size_t mostValues(const std::vector<const TimecycleRow*>& rows) {
    std::size_t most = 0;
    for (const TimecycleRow* row : rows) {
        most = std::max(most, row->values.size());
    }
    return most;
}

// The chart's geometry: the day runs from x = left (0 h) to left + 24 * hourWidth.
constexpr double left = 44;
// Units for each hour: the plot is 24 * 12 = 288 wide and ends at x = 332, and the 10 added below
// make the chart 342 wide, which leaves room for half of the centred "24 h" label.
constexpr double hourWidth = 12;
constexpr double width = left + 24 * hourWidth + 10;
// SVG's y grows downwards, so the top of the plot has the smaller number; the plot is 106 units
// high.
constexpr double curveTop = 10;
constexpr double curveBottom = 116;

// Places an hour on the x axis shared by curves, strips and labels: 6 h is at 44 + 6 * 12 = 116.
double xOf(double hour) {
    return left + hour * hourWidth;
}

// The output buffer with its small writers. text() appends as is and is meant for markup and text
// made here; names, paths and messages that come from outside must go through escaped(), or a < or
// a quote in them would break the page.
struct Page {
    std::string out;
    // Counted over the whole page and not per chart, because an id must be unique in the document:
    // a fill that names a repeated id would take the wrong gradient.
    unsigned gradients = 0; // ids given so far

    void text(std::string_view piece) { out.append(piece); }
    void escaped(std::string_view piece) { out += htmlEscaped(piece); }
    void number(double value, int decimals = 1) { appendNumber(out, value, decimals); }
    // Writes "x,y " with a space after each point. Callers replace the last space by the closing
    // quote of the points attribute, so a change to this ending must be made there too.
    void point(double x, double y) {
        number(x);
        out += ',';
        number(y);
        out += ' ';
    }

    // The sample hours under a chart, at `y`, with a faint line up through the plot.
    void hourAxis(double top, double bottom, double y) {
        // The grid line and the label of an hour share xOf, which keeps them lined up with the
        // points drawn later. The caller draws this first, so the data lies over the grid.
        for (const int hour : timecycleSampleHours) {
            text("<line class=\"grid\" x1=\"");
            number(xOf(hour));
            text("\" x2=\"");
            number(xOf(hour));
            text("\" y1=\"");
            number(top);
            text("\" y2=\"");
            number(bottom);
            text("\"/><text class=\"hour\" x=\"");
            number(xOf(hour));
            text("\" y=\"");
            number(y);
            text("\">");
            text(std::to_string(hour));
            text("</text>");
        }
        // The end of the day is labelled apart from the sample hours and gets no grid line here.
        text("<text class=\"hour\" x=\"");
        number(xOf(24));
        text("\" y=\"");
        number(y);
        text("\">24 h</text>");
    }
};

// What a chart's caption says of values it cannot draw.
std::string drawingNotes(const std::vector<const TimecycleRow*>& reference,
                         const std::vector<const TimecycleRow*>& mine) {
    std::string notes;
    // Puts "; " between notes but not before the first, so any subset of the three below reads as
    // one line.
    const auto add = [&](const std::string& note) { notes += (notes.empty() ? "" : "; ") + note; };
    const std::size_t mineValues = mostValues(mine);
    const std::size_t referenceValues = mostValues(reference);
    bool counts = false;
    bool words = false;
    // Walks the two lists in step, so they must be equally long. Both flags only ever turn on, so
    // one odd row is enough for a note.
    for (std::size_t i = 0; i < mine.size(); ++i) {
        counts = counts || mine[i]->values.size() != reference[i]->values.size();
        for (const double value : mine[i]->values) {
            words = words || std::isnan(value);
        }
        for (const double value : reference[i]->values) {
            words = words || std::isnan(value);
        }
    }
    // The flag comes from comparing partner rows, while the numbers told are those of the longest
    // row on each side.
    if (counts) {
        add(std::to_string(mineValues) + (mineValues == 1 ? " value" : " values") + " in yours, " +
            std::to_string(referenceValues) + " in the game's copy: drawn where both have one");
    }
    if (words) {
        add("a value that is not a number is not drawn");
    }
    // Independent of the first note: two rows of equal length can both run past the day's samples.
    if (std::max(mineValues, referenceValues) > timecycleSampleCount) {
        add("the day has " + std::to_string(timecycleSampleCount) +
            " samples: values past them are not drawn");
    }
    return notes;
}

// Region and name come from the compared data and are escaped. The note's span is left out when
// there is nothing to say, since the style gives it a line of its own.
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
    // The shared helpers take lists of rows, as a colour has three; a curve passes lists of one.
    const std::vector<const TimecycleRow*> references{&reference};
    const std::vector<const TimecycleRow*> mines{&mine};
    std::vector<std::size_t> samples;
    // Starting from the infinities lets the first drawn sample set both bounds. They keep these
    // values only if no sample is drawn, and then the function returns before using them.
    double lowest = INFINITY;
    double highest = -INFINITY;
    for (std::size_t i = 0; i < timecycleSampleCount; ++i) {
        if (drawn(references, mines, i)) {
            samples.push_back(i);
            // Both rows feed the same range, so the two lines share one scale and their distance
            // on the chart can be compared.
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
    page.hourAxis(curveTop, curveBottom, 130);
    // The axis is already written, so a chart with nothing to place still shows an empty plot
    // below the caption that explains it. Leaving here also guarantees that front() and the
    // closing quotes below have a sample to work on.
    if (samples.empty()) {
        page.text("</svg>");
        return;
    }
    // A flat day gets room around it; any other fills the plot, with a margin.
    double span = highest - lowest;
    // From 0.2 to 1.2 the span is 1 and the margin 0.08, so the plot covers 0.12 to 1.28. A day
    // flat at 5 gets a margin of 0.5, and one flat at 0 gets 0.1 through the floor of 1.0. The
    // margin is thus above zero even for a flat day, which keeps yOf from dividing by zero.
    const double margin = span > 0 ? span * 0.08 : std::max(std::abs(highest), 1.0) * 0.1;
    const double bottomValue = lowest - margin;
    span += 2 * margin;
    // Maps bottomValue to y = 116 and the top of the widened range to y = 10, turning the axis
    // over because SVG counts downwards. With the range 0.12 to 1.28, the value 0.2 lands at 116 -
    // 0.08 / 1.16 * 106, about 108.7.
    const auto yOf = [&](double value) {
        return curveBottom - (value - bottomValue) / span * (curveBottom - curveTop);
    };
    for (const double value : {lowest, highest}) {
        page.text("<text class=\"value\" x=\"");
        page.number(left - 4);
        page.text("\" y=\"");
        // A text's y is its baseline, so 3 units down brings the small digits about level with the
        // value they name.
        page.number(yOf(value) + 3);
        page.text("\">");
        page.escaped(valueText(value));
        page.text("</text>");
        // On a flat day both labels would be the same text at the same spot, so one is enough.
        if (highest == lowest) {
            break;
        }
    }
    // The day goes round: midnight's value again at 24 h.
    const bool wraps = samples.front() == 0;
    // The game's line is written first so that the user's is painted over it where they meet.
    for (const TimecycleRow* row : {&reference, &mine}) {
        page.text(row == &reference ? "<polyline class=\"ref\" points=\""
                                    : "<polyline class=\"mine\" points=\"");
        for (const std::size_t i : samples) {
            page.point(xOf(timecycleSampleHours[i]), yOf(row->values[i]));
        }
        // Sample 0 was drawn, so both rows have a number at index 0. If it was not, the line
        // simply ends at the last drawn sample.
        if (wraps) {
            page.point(xOf(24), yOf(row->values[0]));
        }
        // Turns the space after the last point into the attribute's closing quote; there is at
        // least one point, as an empty list has returned above.
        page.out.back() = '"';
        page.text("/>");
    }
    // Dots follow the user's row only, and come after the lines so that they lie on top and take
    // the pointer. The repeated midnight at 24 h gets none, as it is not a sample of its own.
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

// The values are given unclamped, so a channel of 1.7 reads 1.7 here though its strip shows it as
// 1. This is where a change beyond the clamp can still be seen.
std::string channelsText(const std::vector<const TimecycleRow*>& rows, std::size_t sample) {
    return "r " + valueText(rows[0]->values[sample]) + " g " + valueText(rows[1]->values[sample]) +
           " b " + valueText(rows[2]->values[sample]);
}

// Draws the game's colours and the user's as two strips with a gradient each. Both lists must hold
// three rows, the channels in order; a sample lacking a number in any of the six is skipped for
// both strips.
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
    // With a strip height of 24 and a gap of 4, the game's strip covers y = 6 to 30 and the user's
    // 34 to 58.
    constexpr double mineTop = referenceTop + strip + 4;
    page.hourAxis(referenceTop, mineTop + strip, 86);
    page.text("<text class=\"value\" x=\"");
    page.number(left - 4);
    page.text("\" y=\"22\">game</text><text class=\"value\" x=\"");
    page.number(left - 4);
    page.text("\" y=\"50\">yours</text>");
    // Returns before any gradient id is taken, as an empty chart defines none.
    if (samples.empty()) {
        page.text("</svg>");
        return;
    }
    const bool wraps = samples.front() == 0;
    // Takes two ids at once: first for the game's strip and first + 1 for the user's. The
    // definitions and the fills further down both count from first, so they have to keep the same
    // order of sides.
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
            // An offset is a fraction of the strip, and the strip is exactly 24 hours wide, so
            // hour / 24 lands where xOf puts the hour: 6 h is 0.2500. The single decimal used for
            // coordinates would round it to 0.3 and shift the colour.
            page.number(timecycleSampleHours[i] / 24.0, 4);
            page.text("\" stop-color=\"");
            appendColour(page, rows, i);
            page.text("\"/>");
        }
        // Midnight's colour closes the day. Without this stop a gradient holds the colour of its
        // last stop up to the edge.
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
        // Drawn samples at 6 h and 12 h meet at 9 h. The first area starts at 0 and the last ends
        // at 24, so together they cover the strips without gaps, also where samples were skipped.
        // hour is a double, so a half hour is kept: 5 and 6 meet at 5.5.
        const double from = k == 0 ? 0 : (timecycleSampleHours[samples[k - 1]] + hour) / 2;
        const double to =
            k + 1 == samples.size() ? 24 : (hour + timecycleSampleHours[samples[k + 1]]) / 2;
        const std::size_t i = samples[k];
        bool changed = false;
        std::string differences;
        for (std::size_t channel = 0; channel < 3; ++channel) {
            // One changed channel marks the sample; the differences of all three are listed either
            // way.
            changed = changed || daySampleChanged(*references[channel], *mines[channel], i);
            // The space goes before each number, which is why the title's "difference" below has
            // none after it.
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
        // The marker is a small triangle with its tip at y = 59, just under the user's strip, and
        // its base at 65. It lies outside the hit area, so it carries the same title itself.
        if (changed) {
            const double x = xOf(hour);
            const double y = mineTop + strip + 1;
            page.text("<polygon class=\"changed\" points=\"");
            page.point(x - 4, y + 6);
            page.point(x + 4, y + 6);
            page.point(x, y);
            // Replaces the space after the last point by the closing quote, as for the curve.
            page.out.back() = '"';
            page.text("><title>");
            page.escaped(title);
            page.text("</title></polygon>");
        }
    }
    page.text("</svg>");
}

// Resolves places to rows, keeping their order. The pointers look into the regions passed in, so
// these must outlive the result and not be changed meanwhile; the indices are used unchecked and
// must belong to the same comparison.
std::vector<const TimecycleRow*> rowsOf(const std::vector<TimecycleRegion>& regions,
                                        const std::vector<DayRowPlace>& places) {
    std::vector<const TimecycleRow*> rows;
    for (const DayRowPlace& place : places) {
        rows.push_back(&regions[place.region].rows[place.row]);
    }
    return rows;
}

// Resolves both sides once and picks the drawing by kind. A curve reads only the first row of each
// side, so both lists must have one; a colour needs three.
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

// Keeps apart the two ways a value can be absent: a row too short gives "none", a NaN gives "not a
// number".
std::string sampleValue(const TimecycleRow& row, std::size_t sample) {
    if (sample >= row.values.size()) {
        return "none";
    }
    return std::isnan(row.values[sample]) ? "not a number" : valueText(row.values[sample]);
}

// Every changed value of the charts, in their order.
void changesTable(Page& page, const DayComparison& comparison) {
    page.text("<table class=\"changes\"><thead><tr><th>Region</th><th>Variable</th><th>Hour</th>"
              "<th>Game's</th><th>Yours</th></tr></thead><tbody>");
    for (const DayChart& chart : comparison.charts) {
        const std::vector<const TimecycleRow*> references =
            rowsOf(comparison.reference, chart.reference);
        const std::vector<const TimecycleRow*> mines = rowsOf(comparison.mine, chart.mine);
        // A colour's channels get lines of their own here, named by the row and not by the chart,
        // since each can change alone.
        for (std::size_t row = 0; row < mines.size(); ++row) {
            const TimecycleRow& before = *references[row];
            const TimecycleRow& now = *mines[row];
            // Goes to the end of the longer row, so values that only one side has are also put to
            // daySampleChanged. Unlike the charts, the table is not limited to the day's samples.
            const std::size_t count = std::max(before.values.size(), now.values.size());
            for (std::size_t i = 0; i < count; ++i) {
                if (!daySampleChanged(before, now, i)) {
                    continue;
                }
                page.text("<tr><td>");
                page.escaped(chart.region);
                page.text("</td><td>");
                page.escaped(now.name);
                page.text("</td><td>");
                // Needs no escaping: hourText and sampleValue return only digits, number signs and
                // fixed words.
                page.text(hourText(i));
                page.text("</td><td class=\"num\">");
                page.text(sampleValue(before, i));
                page.text("</td><td class=\"num\">");
                page.text(sampleValue(now, i));
                page.text("</td></tr>");
            }
        }
    }
    page.text("</tbody></table>");
}

std::string variables(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " variable" : " variables");
}

// Writes nothing for an empty list, so callers need not test. The label is a literal of this code
// and goes in raw; the names are escaped.
void listed(Page& page, const char* label, const std::vector<std::string>& names) {
    if (names.empty()) {
        return;
    }
    page.text("<p class=\"only\">");
    page.text(label);
    for (std::size_t i = 0; i < names.size(); ++i) {
        page.text(i == 0 ? " " : ", ");
        page.escaped(names[i]);
    }
    page.text(".</p>");
}

void fileSection(Page& page, const DayFile& file) {
    page.text("<section class=\"file\"><h2>");
    page.escaped(file.shown);
    page.text("</h2>");
    // Each state that cannot be drawn closes the section itself and returns, so only a compared
    // file reaches the code that reads its comparison. What file.words means depends on the state:
    // a verdict, a folder or a reason.
    switch (file.state) {
    case DayFileState::refused:
        page.text("<p class=\"refused\">Not drawn: the check refuses it, ");
        page.escaped(file.words);
        page.text(". The plugin would not reload it either.</p></section>");
        return;
    case DayFileState::noReference:
        page.text("<p class=\"missing\">Not drawn: no copy of the game's to compare with. Put the "
                  "game's own copy of this file in ");
        page.escaped(file.words);
        page.text(" (as for the shape notes).</p></section>");
        return;
    case DayFileState::referenceRefused:
        page.text("<p class=\"refused\">Not drawn: ");
        page.escaped(file.words);
        page.text(".</p></section>");
        return;
    case DayFileState::compared:
        break;
    }
    const DayComparison& comparison = file.comparison;
    page.text("<p class=\"summary\">");
    // Without charts the counts and the lists of one-sided variables are still written; only the
    // charts and the table are left out.
    if (comparison.charts.empty()) {
        page.text("No variable differs from the game's copy.");
    } else {
        // Variables and charts are counted apart because a colour's chart takes in three rows. The
        // order promised in this sentence is that of comparison.charts, which is drawn as it
        // comes.
        page.text(variables(comparison.changedVariables));
        page.text(" changed, in ");
        page.text(std::to_string(comparison.charts.size()));
        page.text(comparison.charts.size() == 1 ? " chart" : " charts");
        page.text(", the largest change first.");
    }
    page.text("</p><p class=\"unchanged\">");
    page.text(variables(comparison.unchangedVariables));
    page.text(" unchanged</p>");
    listed(page, "Only in yours, not drawn:", comparison.onlyMine);
    listed(page, "Only in the game's copy, not drawn:", comparison.onlyReference);
    if (!comparison.charts.empty()) {
        page.text("<div class=\"charts\">");
        for (const DayChart& each : comparison.charts) {
            chart(page, comparison, each);
        }
        page.text("</div>");
        changesTable(page, comparison);
    }
    page.text("</section>");
}

// The selectors must match the class names written above. Positions rely on it too: value labels
// are placed by their right end and hour labels by their middle. The hit areas are filled with
// transparent rather than none, since a shape without fill would not catch the pointer and its
// title would not show.
constexpr std::string_view style =
    "body{font:14px/1.45 system-ui,sans-serif;margin:24px 32px;color:#1d1d1f;background:#f6f6f4}"
    "h1{font-size:21px;margin:0 0 6px}h2{font-size:16px;margin:30px 0 4px}"
    "p{margin:4px 0;max-width:60em}.legend{color:#555}"
    ".refused,.missing{color:#9a3412}.only,.unchanged{color:#555}"
    ".charts{display:flex;flex-wrap:wrap;align-items:flex-start;gap:10px;margin-top:8px}"
    "figure.chart{margin:0;background:#fff;border:1px solid #ddd;border-radius:4px;"
    "padding:6px 6px 2px}"
    "figcaption{font-size:12px;margin:0 0 2px 4px}figcaption .variable{font-weight:600}"
    "figcaption .note{display:block;color:#9a3412;font-size:11px;max-width:330px}"
    "svg{display:block}svg text{font-size:8px;fill:#666}"
    "text.hour{text-anchor:middle}text.value{text-anchor:end;font-size:9px}"
    ".grid{stroke:#ececec;stroke-width:1}"
    "polyline.ref{fill:none;stroke:#8c8c8c;stroke-width:1.5;stroke-dasharray:4 3}"
    "polyline.mine{fill:none;stroke:#1d5fbf;stroke-width:1.8}"
    "circle.same{fill:#1d5fbf}circle.changed,polygon.changed{fill:#e8590c;stroke:#fff;"
    "stroke-width:1}"
    "rect.strip{stroke:#ccc;stroke-width:0.5}rect.hit{fill:transparent}"
    "table.changes{border-collapse:collapse;font-size:12px;margin-top:12px;background:#fff}"
    "table.changes th,table.changes td{border-bottom:1px solid #e6e6e6;padding:2px 12px;"
    "text-align:left}"
    "table.changes td.num{text-align:right;font-variant-numeric:tabular-nums}";

} // namespace

// Works byte by byte into a new string, so the ampersand of a reference just written is not
// escaped again. Bytes of a multi-byte UTF-8 character match none of the cases and pass unchanged.
std::string htmlEscaped(std::string_view text) {
    std::string out;
    // Enough when nothing needs escaping; otherwise the string grows as references are added.
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string dayPage(std::string_view gameFolder, const std::vector<DayFile>& files) {
    Page page;
    page.text("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
              "<title>Glowmender day report</title><style>");
    page.text(style);
    page.text("</style></head><body><h1>Glowmender day report</h1><p>Each timecycle in "
              "Glowmender\\timecycle\\ of ");
    page.escaped(gameFolder);
    page.text(" against the game's own copy in Glowmender\\originals\\timecycle\\: every variable "
              "you changed, over the day from 0 to 24 h, at the hours of the game's ");
    page.text(std::to_string(timecycleSampleCount));
    page.text(" samples (");
    for (std::size_t i = 0; i < timecycleSampleCount; ++i) {
        // Joins the hours as a sentence does: 0, 6 and 12 become "0, 6 and 12", with commas up to
        // the last, which gets " and ".
        page.text(i == 0 ? "" : i + 1 == timecycleSampleCount ? " and " : ", ");
        page.text(std::to_string(timecycleSampleHours[i]));
    }
    page.text(" h). Only the variables in the regions are compared.</p><p class=\"legend\">Grey "
              "dashed: the game's; solid: yours; a large dot: a sample you changed. A colour's "
              "_r, _g and _b are one strip, the game's above yours, each channel clamped to 0 to "
              "1. Rest the pointer on a sample for its values.</p>");
    if (files.empty()) {
        page.text("<p class=\"missing\">No timecycle file in Glowmender\\timecycle\\.</p>");
    }
    for (const DayFile& file : files) {
        fileSection(page, file);
    }
    page.text("</body></html>\n");
    // A member of a local object is not moved by a plain return; without std::move the whole page
    // would be copied.
    return std::move(page.out);
}
