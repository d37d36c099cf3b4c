// Reading and writing the game's memory in place: relative operands, the data-file list, path
// texts and timecycle records, on planted bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/gameinterface.h"
#include "game/gamememory.h"

namespace {

void plantDisplacement(std::uint8_t* at, std::int32_t displacement) {
    std::memcpy(at, &displacement, sizeof displacement);
}

TEST(RelativeTarget, CountsFromTheEndOfTheInstructionAndSignExtends) {
    std::array<std::uint8_t, 64> code{};
    std::uint8_t* base = code.data() + 32;
    plantDisplacement(base + 3, 0x10);
    EXPECT_EQ(relativeTarget(base, 3, 7), base + 7 + 0x10);
    plantDisplacement(base + 3, -20);
    EXPECT_EQ(relativeTarget(base, 3, 7), base + 7 - 20);
    // An immediate byte after the displacement moves the end one further.
    EXPECT_EQ(relativeTarget(base, 3, 8), base + 8 - 20);
    plantDisplacement(base + 1, INT32_MIN);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(relativeTarget(base, 1, 5)),
              reinterpret_cast<std::uintptr_t>(base) + 5 - 0x80000000ull);
}

struct DataFileList {
    std::vector<std::uint8_t> entries;
    std::array<std::uint8_t, 16> list{};

    explicit DataFileList(const std::vector<std::string>& paths)
        : entries(paths.size() * dataFileEntrySize, 0xEE) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            std::memcpy(&entries[i * dataFileEntrySize], paths[i].c_str(), paths[i].size() + 1);
        }
        std::uint8_t* first = entries.data();
        std::memcpy(list.data(), &first, sizeof first);
    }
    char* entry(std::size_t i) { return reinterpret_cast<char*>(&entries[i * dataFileEntrySize]); }
};

TEST(DataFileListLookup, MatchesWholePathsIgnoringTheCaseOfLetters) {
    DataFileList files({"common:/data/levels/gta5/water.xml",
                        "COMMON:/DATA/LEVELS/GTA5/Weather.xml",
                        "common:/data/levels/gta5/weather.xml"});
    const char* weather = "common:/data/levels/gta5/weather.xml";
    EXPECT_EQ(findNamedDataFileEntry(files.list.data(), 3, weather), files.entry(1));
    EXPECT_EQ(findNamedDataFileEntry(files.list.data(), 3, "common:/data/levels/gta5/water.xml"),
              files.entry(0));
    // Whole paths only: neither a prefix nor a longer name matches.
    EXPECT_EQ(findNamedDataFileEntry(files.list.data(), 3, "common:/data/levels/gta5/weather"),
              nullptr);
    EXPECT_EQ(findNamedDataFileEntry(files.list.data(), 3, "common:/data/levels/gta5/weather.xml2"),
              nullptr);
    // Only the first `count` entries are looked at.
    EXPECT_EQ(findNamedDataFileEntry(files.list.data(), 1, weather), nullptr);
    // Case folding covers A to Z only.
    DataFileList accents({"\xC9T\xC9.xml"});
    EXPECT_EQ(findNamedDataFileEntry(accents.list.data(), 1, "\xE9t\xE9.xml"), nullptr);
}

TEST(DataFileListLookup, ZeroOrNegativeCountReadsNoEntry) {
    // The entries pointer is null: reading any entry would crash.
    std::array<std::uint8_t, 16> list{};
    for (std::int16_t count : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{INT16_MIN}}) {
        EXPECT_EQ(findNamedDataFileEntry(list.data(), count, "anything"), nullptr) << count;
    }
}

TEST(DataFileListLookup, FollowsTheEntriesArrayThroughTheListOnEveryCall) {
    DataFileList before({"a.xml"});
    DataFileList after({"b.xml"});
    std::uint8_t* moved = after.entries.data();
    EXPECT_NE(findNamedDataFileEntry(before.list.data(), 1, "a.xml"), nullptr);
    std::memcpy(before.list.data(), &moved, sizeof moved);
    EXPECT_EQ(findNamedDataFileEntry(before.list.data(), 1, "a.xml"), nullptr);
    EXPECT_EQ(findNamedDataFileEntry(before.list.data(), 1, "b.xml"), after.entry(0));
}

TEST(PathText, WritesTheTextAndOneZeroAndNothingAfter) {
    char buffer[48];
    std::memset(buffer, 0xA5, sizeof buffer);
    std::strcpy(buffer, "platform:/data/visualsettings.dat");
    writePathText(buffer, "Glowmender/visualsettings.dat");
    EXPECT_STREQ(buffer, "Glowmender/visualsettings.dat");
    EXPECT_STREQ(buffer + 30, "dat"); // the old text's tail survives behind the new zero
    for (std::size_t i = 34; i < sizeof buffer; ++i) {
        EXPECT_EQ(static_cast<std::uint8_t>(buffer[i]), 0xA5) << i;
    }
    char again[48];
    std::memcpy(again, buffer, sizeof buffer);
    writePathText(buffer, "Glowmender/visualsettings.dat");
    EXPECT_EQ(std::memcmp(again, buffer, sizeof buffer), 0);
}

TEST(TimecycleRecord, FillsBytesZeroToSixtyFourAndKeepsTheRest) {
    struct Case {
        std::string path;
        std::size_t written; // characters that land in the path field
    };
    const Case cases[] = {
        {"Glowmender/timecycle/w_rain.xml", 31},
        {"common:/data/timecycle/w_extrasunny.xml", 39},
        {std::string(64, 'p'), 64},
        {std::string(70, 'q'), 64}, // cut to the field, which keeps its terminator
        {"", 0},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, timecycleFileEntrySize> record;
        record.fill(0x5C);
        writeTimecyclePath(record.data(), c.path.c_str());
        EXPECT_EQ(std::memcmp(record.data(), c.path.data(), c.written), 0) << c.path;
        for (std::size_t i = c.written; i <= timecyclePathField; ++i) {
            EXPECT_EQ(record[i], 0) << c.path << " byte " << i;
        }
        for (std::size_t i = timecyclePathField + 1; i < record.size(); ++i) {
            EXPECT_EQ(record[i], 0x5C) << c.path << " byte " << i;
        }
    }
}

} // namespace
