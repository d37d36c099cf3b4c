// The problems panel as the stand-in hook draws a frame of it: a row longer than the game keeps
// of one component goes in pieces under the label of ten slots, and one too long for ten pieces
// is shortened to end in "...".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/panel.h"
#include "simhook.h"

namespace {

std::vector<std::string> recorded;

void keep(const char* line) {
    recorded.emplace_back(line);
}

TEST(Panel, RowsGoInPiecesTheGameKeepsAndOneTooLongForTenEndsInAnEllipsis) {
    recorded.clear();
    simSetRecorder(keep);
    Problems problems;
    problems.open.push_back({ProblemKind::setting, "a", "short", {}, 0});
    problems.open.push_back({ProblemKind::setting, "b", std::string(150, 'b'), {}, 0});
    problems.open.push_back({ProblemKind::setting, "c", std::string(1200, 'c'), {}, 0});
    problems.version = 1;
    Panel panel;
    drawPanel(panel, problems);
    simRunFrame(1); // the frame's end records what it drew
    simSetRecorder(nullptr);

    ASSERT_EQ(recorded.size(), 1u);
    const std::string& line = recorded[0];
    const std::string style = " font 0 scale 0.300,0.300 rgba 255,255,255,255 ";
    EXPECT_NE(line.find(style + "\"short\" | "), std::string::npos) << line;
    EXPECT_NE(line.find(style + "\"" + std::string(150, 'b') + "\" | "), std::string::npos) << line;
    EXPECT_NE(line.find(style + "\"" + std::string(9 * 99 + 96, 'c') + "...\" ("),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find(" ["), std::string::npos) << "the hook noted something lost: " << line;
    // The rectangle, then five natives a row besides one per piece: 1, 2 and 10 of them.
    EXPECT_TRUE(line.ends_with("(29 natives)")) << line;
}

} // namespace
