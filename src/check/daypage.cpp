// The day page around its charts: its head, style and legend, and a section for each file.
#include "check/daypage.h"

#include <utility>

#include "check/daypage_parts.h"

namespace {

using daypage::Page;

std::string variables(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " variable" : " variables");
}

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
    if (comparison.charts.empty()) {
        page.text("No variable differs from the game's copy.");
    } else {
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
            daypage::chart(page, comparison, each);
        }
        page.text("</div>");
        daypage::changesTable(page, comparison);
    }
    page.text("</section>");
}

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
    return std::move(page.out);
}
