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
    };
    std::vector<std::string> listed;
    for (const NameNotReloaded& name : namesNotReloaded(present, known)) {
        listed.push_back(name.path + " -> " + name.suggestion + (name.hiddenTxt ? " (.txt)" : ""));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "Glowmender/cloud.xml -> clouds.xml",
                          "Glowmender/cloud.xml.txt -> clouds.xml (.txt)",
                          "Glowmender/clouds.xml.txt -> clouds.xml (.txt)",
                          "Glowmender/VisualSettings.DAT.TXT -> visualsettings.dat (.txt)",
                          "Glowmender/w_rain.xml.txt -> Glowmender\\timecycle\\w_rain.xml (.txt)",
                          "Glowmender/timecycle/w_rain.xml.txt -> w_rain.xml (.txt)",
                      }));
}

TEST(NameCheck, DisplaysPathsWithBackslashes) {
    EXPECT_EQ(displayPath("Glowmender/timecycle/w_rain.xml"), "Glowmender\\timecycle\\w_rain.xml");
}

} // namespace
