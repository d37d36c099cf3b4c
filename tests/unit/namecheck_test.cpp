// Names in the plugin folder that the pass does not reload: the suggestion for each, and which
// notes one pass posts, each once per session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reload/namecheck.h"

namespace {

// A pass of a few steps, in its order: enough of every kind of name for the matcher.
const char* const known[] = {
    "Glowmender/visualsettings.dat",
    "Glowmender/watertune.xml",
    "Glowmender/clouds.xml",
    "Glowmender/weather.xml",
    "Glowmender/timecycle/w_clear.xml",
    "Glowmender/timecycle/w_clouds.xml",
    "Glowmender/timecycle/w_rain.xml",
    "Glowmender/timecycle/w_snow.xml",
    "Glowmender/timecycle/w_snowlight.xml",
    "Glowmender/cloudkeyframes.xml",
    "Glowmender/lensflare_m.xml",
    "Glowmender/lensflare_f.xml",
    "Glowmender/lensflare_t.xml",
};
const char* const lensFlares[] = {
    "Glowmender/lensflare_m.xml",
    "Glowmender/lensflare_f.xml",
    "Glowmender/lensflare_t.xml",
};

TEST(NameCheck, SuggestsTheClosestNameOrTheRightFolder) {
    const struct {
        const char* path;
        const char* suggestion;
    } cases[] = {
        {"Glowmender/cloud.xml", "clouds.xml"},
        {"Glowmender/CLOUD.XML", "clouds.xml"},
        {"Glowmender/clods1.xml", "clouds.xml"}, // two edits
        {"Glowmender/visualsetings.dat", "visualsettings.dat"},
        {"Glowmender/w_clouds.xml", "Glowmender\\timecycle\\w_clouds.xml"}, // not clouds.xml
        {"Glowmender/w_rain.xml", "Glowmender\\timecycle\\w_rain.xml"},
        {"Glowmender/W_Rain.xml", "Glowmender\\timecycle\\w_rain.xml"},
        {"Glowmender/timecycle/clouds.xml", "Glowmender\\clouds.xml"},
        {"Glowmender/timecycle/w_rian.xml", "w_rain.xml"},
        {"Glowmender/timecycle/w_snow2.xml", "w_snow.xml"},
        {"Glowmender/lensflare_x.xml", "lensflare_m.xml"}, // a tie: the earliest in the pass
        {"Glowmender/timecycle/w_clouds2.xml", "w_clouds.xml"},
        {"Glowmender/c.xml", ""},
        {"Glowmender/readme.xml", ""},
        {"Glowmender/clds1.xml", ""}, // three edits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(suggestionFor(c.path, known), c.suggestion) << c.path;
    }
}

TEST(NameCheck, DistanceIsCaseInsensitiveLevenshtein) {
    const struct {
        const char* a;
        const char* b;
        unsigned distance;
    } cases[] = {
        {"", "", 0},     {"abc", "ABC", 0},        {"a", "", 1},
        {"", "ab", 2},   {"kitten", "sitting", 3}, {"flaw", "lawn", 2},
        {"ab", "ba", 2}, {"clouds", "cloud", 1},   {"w_rain", "w_rian", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(nameDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(NameCheck, OnlyDataFileNamesCount) {
    for (const char* name : {"a.xml", "A.XML", "b.dat", "x.Dat", ".xml", ".DAT"}) {
        EXPECT_TRUE(isDataFileName(name)) << name;
    }
    for (const char* name :
         {"Glowmender.ini", "readme.txt", "clouds.xml~", "clouds.xml.tmp", ".clouds.xml.swp",
          "4913", "axml", "a.xm", "xml", "clouds.xmlx", "", ".#clouds.xml", "~$clouds.xml",
          "~$W_RAIN.XML", ".#visualsettings.dat"}) {
        EXPECT_FALSE(isDataFileName(name)) << name;
    }
}

TEST(NameCheck, NotesEachUnknownNameOncePerSessionAtMostFivePerPass) {
    NameNoteMemory memory;
    std::vector<std::string> present = {
        "Glowmender/Glowmender.ini",
        "Glowmender/clouds.xml",
        "Glowmender/Clouds.XML",
        "Glowmender/timecycle/w_rian.xml",
        "Glowmender/zz.xml",
        "Glowmender/cloud.xml",
        "Glowmender/b.dat",
        "Glowmender/a.xml",
        "Glowmender/w_rain.xml",
        "Glowmender/clouds.xml~",
        "Glowmender/timecycle/notes.txt",
    };
    // The plugin folder first, each folder in name order; the sixth and later summed up.
    EXPECT_EQ(nameNotes(present, known, lensFlares, memory),
              (std::vector<std::string>{
                  "~y~Note:~w~ Glowmender\\a.xml is not a file Glowmender reloads",
                  "~y~Note:~w~ Glowmender\\b.dat is not a file Glowmender reloads",
                  "~y~Note:~w~ Glowmender\\cloud.xml is not a file Glowmender reloads; did you "
                  "mean clouds.xml?",
                  "~y~Note:~w~ Glowmender\\w_rain.xml is not a file Glowmender reloads; did you "
                  "mean Glowmender\\timecycle\\w_rain.xml?",
                  "~y~Note:~w~ Glowmender\\zz.xml is not a file Glowmender reloads",
                  "~y~Note:~w~ and 1 more files Glowmender does not reload",
              }));
    // Nothing again for the same names, whatever their case; a new name gets its own note.
    present.push_back("Glowmender/A.XML");
    EXPECT_EQ(nameNotes(present, known, lensFlares, memory), std::vector<std::string>{});
    present.push_back("Glowmender/timecycle/w_snow2.xml");
    EXPECT_EQ(nameNotes(present, known, lensFlares, memory),
              std::vector<std::string>{"~y~Note:~w~ Glowmender\\timecycle\\w_snow2.xml is not a "
                                       "file Glowmender reloads; did you mean w_snow.xml?"});
}

TEST(NameCheck, NotesIncompleteLensFlaresOncePerSession) {
    const struct {
        std::vector<std::string> present;
        const char* note; // "" for none
    } cases[] = {
        {{"Glowmender/lensflare_m.xml", "Glowmender/lensflare_t.xml"}, "lensflare_f.xml"},
        {{"Glowmender/LensFlare_M.xml"}, "lensflare_f.xml, lensflare_t.xml"},
        {{"Glowmender/lensflare_f.xml", "Glowmender/lensflare_t.xml"}, "lensflare_m.xml"},
        {{"Glowmender/lensflare_m.xml", "Glowmender/lensflare_f.xml", "Glowmender/lensflare_t.xml"},
         ""},
        {{"Glowmender/clouds.xml"}, ""},
        {{"Glowmender/timecycle/lensflare_m.xml"}, ""}, // not where the pass looks
    };
    for (const auto& c : cases) {
        NameNoteMemory memory;
        std::vector<std::string> notes = nameNotes(c.present, known, lensFlares, memory);
        std::erase_if(notes, [](const std::string& note) {
            return note.find(" not a file ") != std::string::npos;
        });
        if (*c.note == '\0') {
            EXPECT_EQ(notes, std::vector<std::string>{}) << c.present[0];
            continue;
        }
        EXPECT_EQ(notes,
                  std::vector<std::string>{
                      std::string("~y~Note:~w~ lens flares reload only when lensflare_m.xml, "
                                  "lensflare_f.xml and lensflare_t.xml are all present; "
                                  "missing: ") +
                      c.note});
        EXPECT_EQ(nameNotes(c.present, known, lensFlares, memory), std::vector<std::string>{})
            << "told twice: " << c.note;
    }
}

TEST(NameCheck, APassWithAllThreeLensFlaresLeavesTheNoteForLater) {
    NameNoteMemory memory;
    const std::vector<std::string> all(std::begin(lensFlares), std::end(lensFlares));
    EXPECT_EQ(nameNotes(all, known, lensFlares, memory), std::vector<std::string>{});
    const std::vector<std::string> two(all.begin(), all.begin() + 2);
    EXPECT_EQ(nameNotes(two, known, lensFlares, memory),
              std::vector<std::string>{"~y~Note:~w~ lens flares reload only when lensflare_m.xml, "
                                       "lensflare_f.xml and lensflare_t.xml are all present; "
                                       "missing: lensflare_t.xml"});
}

TEST(NameCheck, TheCheckerListsHiddenTxtNamesBesideUnknownDataFiles) {
    const std::vector<std::string> present = {
        "Glowmender/timecycle/w_rain.xml.txt",
        "Glowmender/clouds.xml.txt",
        "Glowmender/clouds.xml",
        "Glowmender/VisualSettings.DAT.TXT",
        "Glowmender/cloud.xml.txt",    // close to a known name
        "Glowmender/w_rain.xml.txt",   // a timecycle in the plugin folder
        "Glowmender/my notes.xml.txt", // close to no name: a text file like any
        "Glowmender/readme.txt",
        "Glowmender/clouds.txt",       // ".xml" is not what is hidden
        "Glowmender/.#clouds.xml.txt", // an editor's lock file
        "Glowmender/.txt",
        "Glowmender/clouds.xml.txt.bak",
        "Glowmender/glowmender-copies.txt", // the copy folders' marker, put here by hand
        "Glowmender/cloud.xml",
        "Glowmender/water.xml", // a game file: no suggestion
        "Glowmender/weather.xml",
        "Glowmender/Weather.xml", // never read beside weather.xml
    };
    std::vector<std::string> listed;
    for (const NameNotReloaded& name : namesNotReloaded(present, known)) {
        listed.push_back(name.path + " -> " + notReloadedVerdict(name));
    }
    const std::string txt = "? (Windows may be hiding the .txt)";
    EXPECT_EQ(
        listed,
        (std::vector<std::string>{
            "Glowmender/cloud.xml -> did you mean clouds.xml?",
            "Glowmender/cloud.xml.txt -> did you mean clouds.xml" + txt,
            "Glowmender/clouds.xml.txt -> did you mean clouds.xml" + txt,
            "Glowmender/VisualSettings.DAT.TXT -> did you mean visualsettings.dat" + txt,
            "Glowmender/w_rain.xml.txt -> did you mean Glowmender\\timecycle\\w_rain.xml" + txt,
            "Glowmender/water.xml -> is a game file Glowmender does not reload",
            "Glowmender/Weather.xml -> did you mean weather.xml? (names have case in this "
            "folder)",
            "Glowmender/timecycle/w_rain.xml.txt -> did you mean w_rain.xml" + txt,
        }));
}

// What the feed and the panel say of each kind of name, from the one judgement the checker uses.
TEST(NameCheck, EachKindOfNameIsToldInItsOwnWords) {
    const std::vector<std::string> clouds = {"Glowmender/clouds.xml", "Glowmender/Clouds.xml"};
    const std::vector<std::string> clash = {"Glowmender/CLOUDS.XML", "Glowmender/Clouds.xml"};
    const struct {
        const char* path;
        std::vector<std::string> sameNamed;
        const char* told; // "" for a name the notes leave alone
    } cases[] = {
        {"Glowmender/cloud.xml",
         {},
         "Glowmender\\cloud.xml is not a file Glowmender reloads; did "
         "you mean clouds.xml?"},
        {"Glowmender/a.xml", {}, "Glowmender\\a.xml is not a file Glowmender reloads"},
        // The game's own files that are not reloaded: never a misspelling of one that is.
        {"Glowmender/water.xml",
         {},
         "Glowmender\\water.xml is a game file Glowmender does not reload"},
        {"Glowmender/Timecycle_Mods_1.xml",
         {},
         "Glowmender\\Timecycle_Mods_1.xml is a game file Glowmender does not reload"},
        {"Glowmender/timecycle_mods_4.xml",
         {},
         "Glowmender\\timecycle_mods_4.xml is a game file Glowmender does not reload"},
        {"Glowmender/timecycle/timecycle_mods_2.xml",
         {},
         "Glowmender\\timecycle\\timecycle_mods_2.xml is a game file Glowmender does not reload"},
        {"Glowmender/timecycle_mods_5.xml",
         {},
         "Glowmender\\timecycle_mods_5.xml is not a file Glowmender reloads"},
        {"Glowmender/water.xml.txt", {}, ""},
        // A name with a hidden ".txt", as the checker lists it.
        {"Glowmender/clouds.xml.txt",
         {},
         "Glowmender\\clouds.xml.txt is not a file Glowmender reloads; did you mean clouds.xml? "
         "(Windows may be hiding the .txt)"},
        {"Glowmender/readme.txt", {}, ""},
        // Names that differ only in case: beside the name in its own case the other is never
        // read; two without it are a clash, which the pass tells of.
        {"Glowmender/Clouds.xml", clouds,
         "Glowmender\\Clouds.xml is not a file Glowmender reloads; did you mean clouds.xml? "
         "(names have case in this folder)"},
        {"Glowmender/clouds.xml", clouds, ""},
        {"Glowmender/Clouds.xml", clash, ""},
        {"Glowmender/Clouds.xml", {}, ""},
    };
    for (const auto& c : cases) {
        const std::optional<NameNotReloaded> name = judgeName(c.path, known, c.sameNamed);
        EXPECT_EQ(name ? notReloadedText(*name) : "", c.told) << c.path;
        if (name && c.sameNamed.empty()) {
            EXPECT_EQ(unknownNameText(c.path, known), c.told) << c.path;
        }
    }
}

TEST(NameCheck, TheNameInItsOwnCaseIsTheOneTheGameReads) {
    const struct {
        std::vector<std::string> spellings;
        std::size_t chosen;
        bool clash;
    } cases[] = {
        {{}, CaseChoice{}.chosen, false},
        {{"Clouds.xml"}, 0, false},
        {{"Clouds.xml", "clouds.xml"}, 1, false},
        {{"clouds.xml", "CLOUDS.XML", "Clouds.xml"}, 0, false},
        {{"Clouds.xml", "CLOUDS.XML"}, CaseChoice{}.chosen, true},
    };
    for (const auto& c : cases) {
        const CaseChoice choice = chooseSpelling("clouds.xml", c.spellings);
        EXPECT_EQ(choice.chosen, c.chosen) << testing::PrintToString(c.spellings);
        EXPECT_EQ(choice.clash, c.clash) << testing::PrintToString(c.spellings);
    }
    const std::vector<std::string> three = {"Clouds.xml", "CLOUDS.XML", "clouds.XML"};
    EXPECT_EQ(caseClashText(three), "is there as CLOUDS.XML, Clouds.xml and clouds.XML, names "
                                    "that differ only in case: keep one");
}

TEST(NameCheck, DisplaysPathsWithBackslashes) {
    EXPECT_EQ(displayPath("Glowmender/timecycle/w_rain.xml"), "Glowmender\\timecycle\\w_rain.xml");
}

} // namespace
