// The day page's pieces, shared by its files: the writer it is written with and the texts of its
// numbers (daypage_writer.cpp), the charts (daypage_charts.cpp and a file for each kind) and the
// table of every changed value (daypage_changes.cpp); the page around them is daypage.cpp. Free
// of any platform.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/daypage.h"

namespace daypage {

// Numbers go through to_chars, which no locale reaches: a comma for a decimal point would break
// every coordinate of the page.
void appendNumber(std::string& out, double value, int decimals);

// A value as the file gave it: the shortest text that reads back as the same number.
std::string valueText(double value);

// A difference, signed, to six significant digits: 0.401 - 0.349 is "+0.052".
std::string differenceText(double difference);

// A sample's hour, "05:00"; past the day's samples, "value 14".
std::string hourText(std::size_t sample);

struct Page {
    std::string out;
    unsigned gradients = 0; // ids given so far

    void text(std::string_view piece) { out.append(piece); }
    void escaped(std::string_view piece) { out += htmlEscaped(piece); }
    void number(double value, int decimals = 1) { appendNumber(out, value, decimals); }
    void point(double x, double y) {
        number(x);
        out += ',';
        number(y);
        out += ' ';
    }
};

// The charts' geometry: the day runs from x = left (0 h) to left + 24 * hourWidth.
inline constexpr double left = 44;
inline constexpr double hourWidth = 12;
inline constexpr double width = left + 24 * hourWidth + 10;

inline double xOf(double hour) {
    return left + hour * hourWidth;
}

// The samples a chart can place, in the day's order.
std::vector<std::size_t> drawnSamples(const std::vector<const TimecycleRow*>& references,
                                      const std::vector<const TimecycleRow*>& mines);

// A chart's plot, `height` high, as wide as the day and its labels: the opening of its svg.
void openPlot(Page& page, std::string_view kind, std::string_view height);

// The sample hours under a chart, at `y`, with a faint line up through the plot.
void hourAxis(Page& page, double top, double bottom, double y);

// What a chart's caption says of values it cannot draw.
std::string drawingNotes(const std::vector<const TimecycleRow*>& reference,
                         const std::vector<const TimecycleRow*>& mine);

void caption(Page& page, const DayChart& chart, const std::string& notes);

void curveChart(Page& page, const DayChart& chart, const TimecycleRow& reference,
                const TimecycleRow& mine);

void colourChart(Page& page, const DayChart& chart,
                 const std::vector<const TimecycleRow*>& references,
                 const std::vector<const TimecycleRow*>& mines);

// The rows of one side of a chart, from their places in that side's regions.
std::vector<const TimecycleRow*> rowsOf(const std::vector<TimecycleRegion>& regions,
                                        const std::vector<DayRowPlace>& places);

// One changed variable's figure: its curve over the day, or a colour's two strips.
void chart(Page& page, const DayComparison& comparison, const DayChart& chart);

// Every changed value of the charts, in their order.
void changesTable(Page& page, const DayComparison& comparison);

} // namespace daypage
