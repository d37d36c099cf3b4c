// The problems the panel shows: each opened by what a pass or the folder found, each closed when
// its cause is gone, and the rows they make, cut to fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_game.h"
#include "game/redirect.h"
#include "memory_host.h"
#include "reload/filecheck.h"
#include "reload/problems.h"

namespace {

std::vector<std::string> lines(const Problems& problems) {
    std::vector<std::string> texts;
    for (const Problem& problem : problems.open) {
        texts.push_back(problem.line + (problem.excerpt.empty() ? "" : " | " + problem.excerpt));
    }
    return texts;
}

class OpenProblems : public ::testing::Test {
  protected:
    void SetUp() override {
        context_.host = folder_.host();
        redirectDataPaths(gameAddresses);
        hooks_ = {fileCheckHooks(check_), problemsHooks(problems_)};
    }
    void key() { runReload(context_, ReloadCause::key, allSteps, ReloadMode::pluginFiles, hooks_); }

    MemoryHost folder_;
    FakeGame game_{folder_};
    PassContext context_;
    FileCheck check_;
    Problems problems_;
    std::vector<ReloadHooks> hooks_;
};

TEST_F(OpenProblems, ARefusalStaysOpenUntilTheNextGoodHandOver) {
    folder_.write("Glowmender/clouds.xml", "<clouds>\r\n  <a n=\"~r~\"></b>\r\n</clouds>\r\n");
    key();
    ASSERT_EQ(problems_.open.size(), 1u);
    EXPECT_EQ(problems_.open[0].line, "clouds.xml line 2, column 16: mismatched tag");
    EXPECT_EQ(problems_.open[0].excerpt, "  <a n=\"-r-\"></~r~b~w~>")
        << "the file's own codes are taken apart; the column's character is red";
    const std::uint64_t version = problems_.version;
    key();
    EXPECT_EQ(problems_.version, version) << "the same refusal changes nothing";
    folder_.write("Glowmender/clouds.xml", "<clouds/>");
    key();
    EXPECT_EQ(lines(problems_), std::vector<std::string>{});
}

TEST_F(OpenProblems, AHeldFileAndADeletedOneTheGameReadsByItself) {
    folder_.write("Glowmender/watertune.xml", "<w/>");
    folder_.write("Glowmender/timecycle/w_rain.xml", "<t/>");
    key();
    folder_.hold("Glowmender/watertune.xml");
    folder_.erase("Glowmender/timecycle/w_rain.xml");
    key();
    EXPECT_EQ(
        lines(problems_),
        std::vector<std::string>{"watertune.xml is in use by another program or cannot be read"})
        << "a timecycle is read only at a reload: deleting it is no problem";
    folder_.hold("Glowmender/watertune.xml", false);
    folder_.erase("Glowmender/watertune.xml");
    key();
    EXPECT_EQ(lines(problems_),
              std::vector<std::string>{"watertune.xml was deleted: the game finds no file when it "
                                       "loads it by itself"});
    folder_.write("Glowmender/watertune.xml", "<w/>");
    key();
    EXPECT_TRUE(problems_.open.empty());
}

// Deleted while the game reads it by itself (live editing saw it go): a pass that still finds
// it gone leaves the row; the file back, handed over, closes it.
TEST_F(OpenProblems, ADeletedFileStaysOpenWhileItIsGone) {
    folder_.write("Glowmender/clouds.xml", "<c/>");
    key();
    folder_.erase("Glowmender/clouds.xml");
    fileDeleted(problems_, reloadStepFiles[cloudsStep].files[0].index);
    const std::vector<std::string> deleted = {
        "clouds.xml was deleted: the game finds no file when it loads it by itself"};
    EXPECT_EQ(lines(problems_), deleted);
    key();
    EXPECT_EQ(lines(problems_), deleted) << "still gone: the game's own load still finds nothing";
    folder_.write("Glowmender/clouds.xml", "<c/>");
    key();
    EXPECT_TRUE(problems_.open.empty());
}

// A loader that answered false: the row the feed's red message gives, until a pass hands the
// file over and the loader takes it.
TEST_F(OpenProblems, ALoadersFailureStaysUntilTheFilesNextGoodReload) {
    folder_.write("Glowmender/visualsettings.dat", "sky 1\n");
    folder_.write("Glowmender/clouds.xml", "<c/>");
    game_.visualSettingsAnswer = false;
    key();
    const std::vector<std::string> failed = {
        "An unknown error occurred while reloading visualsettings.dat"};
    EXPECT_EQ(lines(problems_), failed) << "the other steps' files have none";
    const std::uint64_t version = problems_.version;
    key();
    EXPECT_EQ(problems_.version, version) << "the same failure changes nothing";
    game_.visualSettingsAnswer = true;
    key();
    EXPECT_TRUE(problems_.open.empty());
}

TEST_F(OpenProblems, NamesAndLensFlaresFollowTheFolder) {
    FolderNames names;
    folder_.write("Glowmender/cloud.xml", "<c/>");
    folder_.write("Glowmender/lensflare_m.xml", "<m/>");
    listFolderNames(names, folder_.host().folder);
    takeNames(problems_, names);
    EXPECT_EQ(
        lines(problems_),
        (std::vector<std::string>{
            "Glowmender\\cloud.xml is not a file Glowmender reloads; did you mean clouds.xml?",
            "lens flares reload only when lensflare_m.xml, lensflare_f.xml and "
            "lensflare_t.xml are all present; missing: lensflare_f.xml, lensflare_t.xml"}));
    folder_.erase("Glowmender/cloud.xml");
    noticeName(names, folder_.host().folder, "Glowmender/cloud.xml");
    folder_.write("Glowmender/lensflare_f.xml", "<f/>");
    folder_.write("Glowmender/lensflare_t.xml", "<t/>");
    noticeName(names, folder_.host().folder, "Glowmender/lensflare_f.xml");
    noticeName(names, folder_.host().folder, "Glowmender/lensflare_t.xml");
    takeNames(problems_, names);
    EXPECT_TRUE(problems_.open.empty());
}

// A folder of many names costs its judging once: after that, a notice costs the names it
// changed, and the rows are those a judgement of the whole folder makes.
TEST(NameProblems, EachNameIsJudgedOnceThenOnlyWhenItChanges) {
    MemoryHost folder;
    constexpr int unknown = 300;
    for (int n = 0; n < unknown; ++n) {
        folder.write("Glowmender/unknown_" + std::to_string(n) + ".xml", "<u/>");
    }
    folder.write("Glowmender/clouds.xml", "<c/>");
    folder.write("Glowmender/timecycle/w_rian.xml", "<t/>");
    folder.write("Glowmender/lensflare_m.xml", "<m/>");
    FolderNames names;
    listFolderNames(names, folder.host().folder);
    Problems problems;
    problems.open.push_back({ProblemKind::refused, "Glowmender/water.xml", "a refusal", "", 0});
    takeNames(problems, names);
    EXPECT_EQ(problems.namesJudged, unknown + 3u) << "every name once, at the start";
    const auto wholeFolder = [&] {
        Problems fresh;
        fresh.open.push_back(problems.open.front());
        FolderNames listed;
        listFolderNames(listed, folder.host().folder);
        takeNames(fresh, listed);
        return lines(fresh);
    };
    EXPECT_EQ(lines(problems), wholeFolder());
    EXPECT_EQ(problems.open.size(), 1 + unknown + 2u) << "the refusal, the names, the lens flares";

    struct Change {
        const char* what;
        std::vector<std::string> written, erased; // then noticed, in this order
        std::uint64_t judged;                     // names judged for it
    };
    const std::vector<Change> changes = {
        {"a known file saved", {"Glowmender/clouds.xml"}, {}, 0},
        {"a new unknown name", {"Glowmender/cloud.xml"}, {}, 1},
        {"a name gone", {}, {"Glowmender/unknown_7.xml"}, 0},
        {"a timecycle in its folder", {"Glowmender/timecycle/w_rain.xml"}, {}, 1},
        {"a lens flare more", {"Glowmender/lensflare_f.xml"}, {}, 1},
        {"a name that is not a data file", {"Glowmender/notes.txt"}, {}, 1},
        {"a name gone and back between two takes", {"Glowmender/unknown_9.xml"}, {}, 0},
    };
    for (const Change& change : changes) {
        for (const std::string& path : change.erased) {
            folder.erase(path);
        }
        for (const std::string& path : change.written) {
            folder.write(path, "<x/>");
        }
        for (const std::string& path : change.erased) {
            noticeName(names, folder.host().folder, path);
        }
        for (const std::string& path : change.written) {
            noticeName(names, folder.host().folder, path);
        }
        if (std::string(change.what).starts_with("a name gone and back")) {
            folder.erase(change.written[0]);
            noticeName(names, folder.host().folder, change.written[0]);
            folder.write(change.written[0], "<x/>");
            noticeName(names, folder.host().folder, change.written[0]);
        }
        const std::uint64_t before = problems.namesJudged;
        takeNames(problems, names);
        EXPECT_EQ(problems.namesJudged - before, change.judged) << change.what;
        EXPECT_EQ(lines(problems), wholeFolder()) << change.what;
    }
    EXPECT_EQ(lines(problems).front(), "a refusal") << "the names' rows stay where they were";

    // Notices lost: listed anew, only what changed unseen is judged.
    folder.write("Glowmender/unknown_x.xml", "<u/>");
    listFolderNames(names, folder.host().folder);
    const std::uint64_t before = problems.namesJudged;
    takeNames(problems, names);
    EXPECT_EQ(problems.namesJudged - before, 1u);
    EXPECT_EQ(lines(problems), wholeFolder());
    EXPECT_TRUE(names.changed.empty()) << "what changed is kept only until it is taken";

    // A name spelt anew.
    folder.respell("Glowmender/Cloud.xml");
    noticeName(names, folder.host().folder, "Glowmender/Cloud.xml");
    takeNames(problems, names);
    EXPECT_EQ(problems.namesJudged - before, 2u);
    EXPECT_EQ(lines(problems)[1],
              "Glowmender\\Cloud.xml is not a file Glowmender reloads; did you mean clouds.xml?");
}

// The feed's notes on names and the panel's rows come from one rule each: the same words.
TEST_F(OpenProblems, TheFeedAndThePanelTellOfNamesAlike) {
    folder_.write("Glowmender/cloud.xml", "<c/>");
    folder_.write("Glowmender/~r~cloud~n~.xml", "<c/>");
    folder_.write("Glowmender/timecycle/w_rian.xml", "<t/>");
    folder_.write("Glowmender/lensflare_t.xml", "<t/>");
    folder_.write("Glowmender/clouds.xml.txt", "<c/>"); // no data file's name, but told
    folder_.write("Glowmender/water.xml", "<w/>");      // the game's, never a misspelling
    key();
    takeNames(problems_, check_.names);
    std::vector<std::string> told;
    for (const std::string& message : folder_.feed) {
        ASSERT_TRUE(message.starts_with("~y~Note:~w~ ")) << message;
        told.push_back(message.substr(std::string("~y~Note:~w~ ").size()));
        EXPECT_EQ(told.back().find('~'), std::string::npos) << "no code from a name: " << message;
    }
    EXPECT_EQ(told.size(), 6u);
    EXPECT_EQ(lines(problems_), told);
}

TEST_F(OpenProblems, SettingsNotesCloseAfterTheirTime) {
    openSettingNotes(problems_, {"~y~Note:~w~ relaod_key: did you mean reload_key?"}, 5000);
    EXPECT_EQ(lines(problems_), std::vector<std::string>{"relaod_key: did you mean reload_key?"});
    expireProblems(problems_, 5000 + settingNotesMs - 1);
    EXPECT_EQ(problems_.open.size(), 1u);
    expireProblems(problems_, 5000 + settingNotesMs);
    EXPECT_TRUE(problems_.open.empty());
}

// A shape note is a problem while the game holds the version it is about: one row, its first
// difference and the count of the rest, taken from the file check only when its notes changed.
TEST_F(OpenProblems, AShapeNoteWhileTheGameHoldsTheVersion) {
    const auto take = [&] {
        takeShapeNotes(problems_, check_.shapeNotes, check_.shapeNotesVersion);
    };
    folder_.write("Glowmender/clouds.xml", "<clouds>\r\n<a>1 2 3</a>\r\n<b>4 5</b>\r\n</clouds>");
    key();
    take();
    EXPECT_EQ(lines(problems_), std::vector<std::string>{}) << "the first version is the reference";
    folder_.write("Glowmender/clouds.xml", "<clouds>\r\n<a>1 2</a>\r\n<b>4</b>\r\n</clouds>");
    key();
    take();
    EXPECT_EQ(lines(problems_),
              std::vector<std::string>{"clouds.xml line 2: a has 2 values, 3 before; and 1 more"});
    const std::uint64_t version = problems_.version;
    key();
    take();
    EXPECT_EQ(problems_.version, version) << "the same note changes nothing";
    folder_.write("Glowmender/clouds.xml", "<clouds>\r\n<a>9 8 7</a>\r\n<b>6 5</b>\r\n</clouds>");
    key();
    take();
    EXPECT_EQ(lines(problems_), std::vector<std::string>{}) << "new numbers alone: the note goes";
}

TEST(PanelRows, AtMostSixProblemsAndEightRowsThenHowManyMore) {
    Problems problems;
    const auto add = [&](int count, bool excerpt) {
        for (int i = 0; i < count; ++i) {
            problems.open.push_back({ProblemKind::refused, "f" + std::to_string(i),
                                     "problem " + std::to_string(problems.open.size()),
                                     excerpt ? "<~r~x~w~>" : "", 0});
        }
    };
    add(6, false);
    EXPECT_EQ(panelRows(problems).size(), 6u) << "six fit";
    add(1, false);
    std::vector<PanelRow> rows = panelRows(problems);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.back().text, "and 1 more");
    problems.open.clear();
    add(5, true);
    rows = panelRows(problems);
    ASSERT_EQ(rows.size(), 7u) << "three problems with their lines, then the rest summed up";
    EXPECT_TRUE(rows[1].excerpt);
    EXPECT_EQ(rows[6].text, "and 2 more");
    problems.open.clear();
    add(4, true);
    EXPECT_EQ(panelRows(problems).size(), 8u) << "four with their lines fill all eight rows";
    problems.open[0].line = "~r~file~w~";
    EXPECT_EQ(panelRows(problems)[0].text, "-r-file-w-") << "no code in a problem's own line";
}

TEST(OffendingLine, TrimmedAroundTheColumnInTheFilesOwnCharacters) {
    const std::string longLine = std::string(100, 'a') + "<" + std::string(100, 'b');
    EXPECT_EQ(offendingLine(longLine, {1, 101}),
              std::string(30, 'a') + "~r~<~w~" + std::string(29, 'b'));
    // UTF-16 with its mark, CR LF line ends, characters beyond ASCII.
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"<a>\r\n  \u00e9\u0800<\r\n")) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    EXPECT_EQ(offendingLine(utf16, {2, 5}), "  \xC3\xA9\xE0\xA0\x80~r~<~w~");
    EXPECT_EQ(offendingLine("a\tb", {1, 2}), "a~r~ ~w~b") << "control characters as blanks";
    EXPECT_EQ(offendingLine("<a>", {5, 1}), "") << "no such line";
}

} // namespace
