// The day page's table of every value you changed, below a file's charts.
#include <algorithm>
#include <cmath>

#include "check/daypage_parts.h"

namespace daypage {
namespace {

// A row that ends before this sample gives "none", which the reader can tell from a value that is
// there but is not a number.
std::string sampleValue(const TimecycleRow& row, std::size_t sample) {
    if (sample >= row.values.size()) {
        return "none";
    }
    return std::isnan(row.values[sample]) ? "not a number" : valueText(row.values[sample]);
}

} // namespace

// Writes one line per changed value, going through charts, rows and samples in order. The game's
// row and the user's must be partners at the same index.
void changesTable(Page& page, const DayComparison& comparison) {
    page.text("<table class=\"changes\"><thead><tr><th>Region</th><th>Variable</th><th>Hour</th>"
              "<th>Game's</th><th>Yours</th></tr></thead><tbody>");
    for (const DayChart& chart : comparison.charts) {
        const std::vector<const TimecycleRow*> references =
            rowsOf(comparison.reference, chart.reference);
        const std::vector<const TimecycleRow*> mines = rowsOf(comparison.mine, chart.mine);
        // A colour's chart has several rows, so each line takes its name from the row, not from
        // the chart.
        for (std::size_t row = 0; row < mines.size(); ++row) {
            const TimecycleRow& before = *references[row];
            const TimecycleRow& now = *mines[row];
            // The longer row sets the end, so a value that only one side has is compared too;
            // sampleValue copes with the shorter side.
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

} // namespace daypage
