// The day report's judgement and page: which variables changed, matched by region and name, as
// curves or colours, the largest relative change first; and a page that draws them, escapes
// every text of a file, writes its numbers the same in every locale and loads nothing.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "check/daycompare.h"
#include "check/daypage.h"
#include "reload/timecyclerows.h"

namespace {

std::vector<TimecycleRegion> regions(const std::string& body) {
    const std::string bytes = "<timecycle>" + body + "</timecycle>";
    std::vector<TimecycleRegion> read;
    EXPECT_TRUE(readTimecycleRows(bytes.data(), bytes.size(), read)) << bytes;
    return read;
}

std::string region(const std::string& name, const std::string& rows) {
    return "<region name=\"" + name + "\">" + rows + "</region>";
}

std::string row(const std::string& name, const std::string& values) {
    return "<" + name + ">" + values + "</" + name + ">";
}

std::vector<std::string> chartNames(const DayComparison& comparison) {
    std::vector<std::string> names;
    for (const DayChart& chart : comparison.charts) {
        names.push_back(chart.region + " " + chart.name +
                        (chart.kind == DayChartKind::colour ? " (colour)" : ""));
    }
    return names;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

TEST(DayCompare, ChangedVariablesInOrderOfTheirRelativeChange) {
    // Each change measured against the largest of |reference|, its range over the day and 1e-6.
    const std::string before = region(
        "GLOBAL", row("same", "1 2 3") + row("small", "100 100 100") + row("ranged", "0 10 0") +
                      row("zero", "0 0 0") + row("sky_r", "0.5 0.5 0.5") +
                      row("sky_g", "0.5 0.5 0.5") + row("sky_b", "0.5 0.5 0.5") +
                      row("short", "1 1 1") + row("lone_r", "1 1 1") + row("gone", "1"));
    const std::string after =
        region("GLOBAL", row("same", "1 2.0 3") + row("small", "100 101 100") + // 1/100
                             row("ranged", "0 10 5") +                          // 5/10
                             row("zero", "0 0 0.000001") +                      // 1e-6/1e-6
                             row("sky_r", "0.5 0.5 0.5") + row("sky_g", "0.5 0.8 0.5") + // 0.3/0.5
                             row("sky_b", "0.5 0.5 0.5") + row("short", "1 1") + // a count alone: 0
                             row("lone_r", "1 1.5 1") +                          // 0.5/1, no g or b
                             row("new", "1"));
    const DayComparison comparison = compareDay(regions(before), regions(after));
    EXPECT_EQ(chartNames(comparison),
              (std::vector<std::string>{"GLOBAL zero", "GLOBAL sky (colour)", "GLOBAL ranged",
                                        "GLOBAL lone_r", "GLOBAL small", "GLOBAL short"}));
    // The colour's unchanged channels count as unchanged variables.
    EXPECT_EQ(comparison.changedVariables, 6u);
    EXPECT_EQ(comparison.unchangedVariables, 3u);
    EXPECT_EQ(comparison.onlyMine, std::vector<std::string>{"GLOBAL new"});
    EXPECT_EQ(comparison.onlyReference, std::vector<std::string>{"GLOBAL gone"});
}

TEST(DayCompare, RegionsAndRowsMatchByNameAndPlaceAmongTheirName) {
    const std::string before = region("GLOBAL", row("a", "1") + row("a", "2")) +
                               region("URBAN", row("a", "1")) + region("", row("a", "1")) +
                               region("NIGHT", row("a", "1") + row("b", "1"));
    // The regions in another order; the second "a" of GLOBAL changed; the nameless region is
    // matched as the first without a name; NIGHT gone, DUSK new.
    const std::string after = region("URBAN", row("a", "1")) +
                              region("GLOBAL", row("a", "1") + row("a", "3")) +
                              region("", row("a", "4")) + region("DUSK", row("c", "1"));
    const DayComparison comparison = compareDay(regions(before), regions(after));
    EXPECT_EQ(chartNames(comparison), (std::vector<std::string>{"region 3 a", "GLOBAL a"}));
    EXPECT_EQ(comparison.charts[1].reference[0].row, 1u);
    EXPECT_EQ(comparison.onlyMine, std::vector<std::string>{"region DUSK (1 variable)"});
    EXPECT_EQ(comparison.onlyReference, std::vector<std::string>{"region NIGHT (2 variables)"});
}

TEST(DayCompare, WhichSamplesChanged) {
    const std::vector<TimecycleRegion> both =
        regions(region("R", row("a", "1 x 2 y 5 6") + row("b", "1 3 2 z 5")));
    const TimecycleRow& a = both[0].rows[0];
    const TimecycleRow& b = both[0].rows[1];
    // Equal, a number against a word, a word against a number, two words, then one missing.
    const bool expected[] = {false, true, false, false, false, true, false};
    for (std::size_t sample = 0; sample < std::size(expected); ++sample) {
        EXPECT_EQ(daySampleChanged(a, b, sample), expected[sample]) << sample;
        EXPECT_EQ(daySampleChanged(b, a, sample), expected[sample]) << sample;
    }
}

DayFile comparedFile(const std::string& shown, const std::string& before,
                     const std::string& after) {
    DayFile file;
    file.shown = shown;
    file.comparison = compareDay(regions(before), regions(after));
    return file;
}

TEST(DayPage, DrawsEachChangedVariableWithATooltipPerPoint) {
    const std::string before =
        region("GLOBAL", row("fog", "10 10 20 30 20 10 10 10 10 10 10 10 10") +
                             row("still", "1 1 1 1 1 1 1 1 1 1 1 1 1"));
    const std::string after =
        region("GLOBAL", row("fog", "10 10 20 32.5 20 10 10 10 10 10 10 10 10") +
                             row("still", "1 1 1 1 1 1 1 1 1 1 1 1 1"));
    const std::string page =
        dayPage("C:\\Games", {comparedFile("timecycle\\w_rain.xml", before, after)});
    EXPECT_EQ(count(page, "<figure class=\"chart curve\""), 1u);
    EXPECT_NE(page.find("data-region=\"GLOBAL\" data-variable=\"fog\""), std::string::npos);
    EXPECT_EQ(count(page, "<circle class=\"changed\""), 1u);
    EXPECT_EQ(count(page, "<circle class=\"same\""), 12u);
    EXPECT_NE(page.find("<title>07:00: game 30, yours 32.5, difference +2.5</title>"),
              std::string::npos);
    EXPECT_NE(page.find("<title>00:00: game 10, yours 10, difference 0</title>"),
              std::string::npos);
    EXPECT_NE(page.find("<p class=\"unchanged\">1 variable unchanged</p>"), std::string::npos);
    // The table: the one changed value.
    EXPECT_EQ(count(page, "<tr><td>"), 1u);
    EXPECT_NE(page.find("<tr><td>GLOBAL</td><td>fog</td><td>07:00</td><td class=\"num\">30</td>"
                        "<td class=\"num\">32.5</td></tr>"),
              std::string::npos);
    // Nothing the page would load from elsewhere.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("href="), std::string::npos);
    EXPECT_EQ(page.find("http"), std::string::npos);
}

TEST(DayPage, RowsOfOtherCountsAreDrawnWhereBothHaveTheSample) {
    const std::string page =
        dayPage("g", {comparedFile("t", region("R", row("a", "1 2 3 4 5 6 7 8 9 10 11 12 13")),
                                   region("R", row("a", "1 2 3 4 5 6 7 9 9 10 11")))});
    EXPECT_EQ(count(page, "<circle "), 11u);
    EXPECT_NE(page.find("11 values in yours, 13 in the game&#39;s copy: drawn where both have one"),
              std::string::npos);
    // In the table, the changed value and the two that are gone.
    EXPECT_NE(page.find("<td>17:00</td><td class=\"num\">8</td><td class=\"num\">9</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td>21:00</td><td class=\"num\">12</td><td class=\"num\">none</td>"),
              std::string::npos);
    EXPECT_EQ(count(page, "<tr><td>"), 3u);
}

TEST(DayPage, ColoursAreStripsOfClampedChannelsWithTheRawValuesInTheTooltips) {
    const std::string before = region("GLOBAL", row("sky_r", "0 0.5 1 1 1 1 1 1 1 1 1 1 1") +
                                                    row("sky_g", "0 0.5 1 1 1 1 1 1 1 1 1 1 1") +
                                                    row("sky_b", "0 0.5 1 1 1 1 1 1 1 1 1 1 1"));
    const std::string after = region("GLOBAL", row("sky_r", "-0.2 1.5 1 1 1 1 1 1 1 1 1 1 1") +
                                                   row("sky_g", "0 0.5 1 1 1 1 1 1 1 1 1 1 1") +
                                                   row("sky_b", "0 0.2 1 1 1 1 1 1 1 1 1 1 1"));
    const std::string page = dayPage("g", {comparedFile("t", before, after)});
    EXPECT_EQ(count(page, "<figure class=\"chart colour\""), 1u);
    EXPECT_EQ(count(page, "<rect class=\"strip "), 2u);
    // Each strip's stops at the samples' hours, and midnight's again at the end of the day.
    EXPECT_NE(page.find("<stop offset=\"0.0000\" stop-color=\"rgb(0,0,0)\"/>"
                        "<stop offset=\"0.2083\" stop-color=\"rgb(128,128,128)\"/>"),
              std::string::npos);
    EXPECT_NE(page.find("<stop offset=\"0.0000\" stop-color=\"rgb(0,0,0)\"/>"
                        "<stop offset=\"0.2083\" stop-color=\"rgb(255,128,51)\"/>"),
              std::string::npos);
    EXPECT_EQ(count(page, "<stop offset=\"1\" stop-color=\"rgb(0,0,0)\"/>"), 2u);
    EXPECT_NE(page.find("<title>05:00: game r 0.5 g 0.5 b 0.5, yours r 1.5 g 0.5 b 0.2, "
                        "difference +1 0 -0.3</title>"),
              std::string::npos);
    // One hover area per sample; the two changed ones marked.
    EXPECT_EQ(count(page, "<rect class=\"hit\""), 13u);
    EXPECT_EQ(count(page, "<polygon class=\"changed\""), 2u);
    // Every url( is one of the page's own gradients.
    EXPECT_EQ(count(page, "url("), count(page, "url(#day"));
}

TEST(DayPage, EveryTextFromAFileIsEscaped) {
    DayFile file = comparedFile(
        "timecycle\\w_<rain>.xml", "<region name=\"&lt;b&gt;&amp;&quot;'\"><a>1</a></region>",
        "<region name=\"&lt;b&gt;&amp;&quot;'\"><a>2</a><n_x>1</n_x></region>");
    DayFile refused;
    refused.shown = "t2";
    refused.state = DayFileState::refused;
    refused.words = "not valid XML at line 1, column 3: <not> & so";
    const std::string page = dayPage("C:\\<folder>", {file, refused});
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("<rain>"), std::string::npos);
    EXPECT_EQ(page.find("<not>"), std::string::npos);
    EXPECT_NE(page.find("C:\\&lt;folder&gt;"), std::string::npos);
    EXPECT_NE(page.find("data-region=\"&lt;b&gt;&amp;&quot;&#39;\""), std::string::npos);
    EXPECT_NE(page.find("<h2>timecycle\\w_&lt;rain&gt;.xml</h2>"), std::string::npos);
    EXPECT_NE(page.find("column 3: &lt;not&gt; &amp; so"), std::string::npos);
    EXPECT_NE(page.find("Only in yours, not drawn: &lt;b&gt;&amp;&quot;&#39; n_x."),
              std::string::npos);
}

TEST(DayPage, FilesNotComparedSayWhy) {
    std::vector<DayFile> files(3);
    files[0].shown = "timecycle\\w_snow.xml";
    files[0].state = DayFileState::refused;
    files[0].words = "not valid XML at line 1, column 12: no element found";
    files[1].shown = "timecycle\\w_xmas.xml";
    files[1].state = DayFileState::noReference;
    files[1].words = "Glowmender\\originals\\timecycle\\w_xmas.xml";
    files[2].shown = "timecycle\\w_rain.xml";
    files[2].state = DayFileState::referenceRefused;
    files[2].words = "the game's copy in Glowmender\\originals\\timecycle\\w_rain.xml is too large";
    const std::string page = dayPage("g", files);
    EXPECT_NE(page.find("<p class=\"refused\">Not drawn: the check refuses it, not valid XML at "
                        "line 1, column 12: no element found."),
              std::string::npos);
    EXPECT_NE(page.find("Put the game's own copy of this file in "
                        "Glowmender\\originals\\timecycle\\w_xmas.xml"),
              std::string::npos);
    EXPECT_NE(page.find("Not drawn: the game&#39;s copy in Glowmender\\originals\\timecycle\\"
                        "w_rain.xml is too large."),
              std::string::npos);
    EXPECT_EQ(count(page, "<figure"), 0u);
    EXPECT_NE(dayPage("g", {}).find("No timecycle file in Glowmender\\timecycle\\."),
              std::string::npos);
}

TEST(DayPage, NumbersAreTheSameInAnyLocale) {
    const std::string before = region("R", row("a", "0.5 1.25 2 3 4 5 6 7 8 9 10 11 12"));
    const std::string after = region("R", row("a", "0.75 1.25 2 3 4 5 6 7 8 9 10 11 12.5"));
    const std::string plain = dayPage("g", {comparedFile("t", before, after)});
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "German", "de-DE"};
    const char* set = nullptr;
    for (const char* name : commaLocales) {
        if ((set = std::setlocale(LC_ALL, name)) != nullptr) {
            break;
        }
    }
    if (set == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma on this system";
    }
    const bool comma = *std::localeconv()->decimal_point == ',';
    const std::string localised = dayPage("g", {comparedFile("t", before, after)});
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(comma) << set;
    EXPECT_EQ(localised, plain);
    // A coordinate with its point: the first sample's, at 0 h.
    const std::size_t at = plain.find("cx=\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(plain.substr(at, 10), "cx=\"44.0\" ");
}

} // namespace
