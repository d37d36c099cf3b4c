// The day page's colour chart: a colour's _r, _g and _b as two strips over the day, the game's
// above yours.
#include <algorithm>
#include <cmath>

#include "check/daypage_parts.h"

namespace daypage {
namespace {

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

// The colour chart's two strips, the game's above yours.
constexpr double strip = 24;
constexpr double referenceTop = 6;
constexpr double mineTop = referenceTop + strip + 4;

// Each side's gradient, a stop at each sample drawn; the id of the game's, yours the next.
unsigned stripGradients(Page& page, const std::vector<const TimecycleRow*>& references,
                        const std::vector<const TimecycleRow*>& mines,
                        const std::vector<std::size_t>& samples) {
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
    return first;
}

// The two strips, filled with the gradients from `first` on.
void strips(Page& page, unsigned first) {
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
}

// The mark below your strip at a changed sample's hour.
void changeMark(Page& page, double hour, const std::string& title) {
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

// Each sample's values where the pointer rests: from halfway to the sample before to halfway to
// the one after, over both strips; a changed one marked below its strip.
void sampleHits(Page& page, const std::vector<const TimecycleRow*>& references,
                const std::vector<const TimecycleRow*>& mines,
                const std::vector<std::size_t>& samples) {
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
            changeMark(page, hour, title);
        }
    }
}

} // namespace

void colourChart(Page& page, const DayChart& chart,
                 const std::vector<const TimecycleRow*>& references,
                 const std::vector<const TimecycleRow*>& mines) {
    const std::vector<std::size_t> samples = drawnSamples(references, mines);
    caption(page, chart, drawingNotes(references, mines));
    openPlot(page, "colour", "94");
    hourAxis(page, referenceTop, mineTop + strip, 86);
    page.text("<text class=\"value\" x=\"");
    page.number(left - 4);
    page.text("\" y=\"22\">game</text><text class=\"value\" x=\"");
    page.number(left - 4);
    page.text("\" y=\"50\">yours</text>");
    if (!samples.empty()) {
        strips(page, stripGradients(page, references, mines, samples));
        sampleHits(page, references, mines, samples);
    }
    page.text("</svg>");
}

} // namespace daypage
