// A timecycle's regions and rows as the day report reads them: regions wherever they lie, each
// child a row of its own text's numbers, a token that is no number kept in its place, and text
// outside the regions or inside a row's children left out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reload/timecyclerows.h"

namespace {

std::vector<TimecycleRegion> read(const std::string& bytes) {
    std::vector<TimecycleRegion> regions;
    EXPECT_TRUE(readTimecycleRows(bytes.data(), bytes.size(), regions)) << bytes;
    return regions;
}

// Each row as "region/name: v v v", a token that is no number as "x".
std::vector<std::string> described(const std::vector<TimecycleRegion>& regions) {
    std::vector<std::string> out;
    for (const TimecycleRegion& region : regions) {
        for (const TimecycleRow& row : region.rows) {
            std::string line = region.name + "/" + row.name + ":";
            for (const double value : row.values) {
                line += ' ';
                line += std::isnan(value) ? "x" : std::to_string(value);
            }
            out.push_back(line);
        }
        if (region.rows.empty()) {
            out.push_back(region.name + "/");
        }
    }
    return out;
}

TEST(TimecycleRows, RegionsAndTheirRows) {
    const std::string file =
        "<?xml version=\"1.0\"?>\r\n<timecycle_keyframe_data version=\"1.000000\">\r\n"
        " <transition_hours>0.75</transition_hours>\r\n"
        " <cycle name=\"RAIN\" regions=\"2\">\r\n"
        "  <region name=\"GLOBAL\">\r\n"
        "   <sky_r>\t0.5 1\r\n 2.25 </sky_r>\r\n"
        "   <sun>-1e-3 +4 .5 6. 1.0.5 inf nan 1e999 0x10</sun>\r\n"
        "   <split>1 2<!-- a note -->3</split>\r\n"
        "   <nested>7<inner>8</inner> 9</nested>\r\n"
        "   <flag value=\"2.5\"/>\r\n"
        "   <region name=\"inside\"><deep>5</deep></region>\r\n"
        "  </region>\r\n"
        "  <region><sky_r>3</sky_r></region>\r\n"
        " </cycle>\r\n"
        " <region name=\"URBAN\"/>\r\n"
        "</timecycle_keyframe_data>\r\n";
    EXPECT_EQ(described(read(file)),
              (std::vector<std::string>{
                  "GLOBAL/sky_r: 0.500000 1.000000 2.250000",
                  // A plus, a fraction alone, a dot at the end are numbers; a second dot, words,
                  // hexadecimal and what a double cannot hold are not.
                  "GLOBAL/sun: -0.001000 4.000000 0.500000 6.000000 x x x x x",
                  // The game's parser joins text around a comment, as the shape notes do.
                  "GLOBAL/split: 1.000000 23.000000",
                  // A row's own text; its children's is theirs.
                  "GLOBAL/nested: 7.000000 9.000000",
                  "GLOBAL/flag:",
                  // A region inside a region is one more row of the outer one.
                  "GLOBAL/region:",
                  "/sky_r: 3.000000",
                  "URBAN/",
              }));
}

TEST(TimecycleRows, EveryEncodingTheCheckTakesReadsAlike) {
    const std::string text = "<t><region name=\"GL\xC3\x93\"><a>1 2</a></region></t>";
    std::string utf16 = "\xFF\xFE";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\xC3') {
            utf16 += std::string{'\xD3', '\0'};
            ++i;
        } else {
            utf16 += std::string{text[i], '\0'};
        }
    }
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                               "<t><region name=\"GL\xD3\"><a>1 2</a></region></t>";
    for (const std::string& bytes : {text, utf16, latin1}) {
        EXPECT_EQ(described(read(bytes)),
                  std::vector<std::string>{"GL\xC3\x93/a: 1.000000 2.000000"});
    }
}

TEST(TimecycleRows, WhatCannotBeParsedGivesNothing) {
    std::vector<TimecycleRegion> regions{TimecycleRegion{"left", {}}};
    for (const std::string bytes :
         {"<t><region><a>1</a></region>", "<!DOCTYPE t [<!ENTITY e \"1\">]>"
                                          "<t><region><a>&e;</a></region></t>"}) {
        EXPECT_FALSE(readTimecycleRows(bytes.data(), bytes.size(), regions)) << bytes;
        EXPECT_TRUE(regions.empty());
    }
}

} // namespace
