// The feed notification as the stand-in hook sees it: three natives, their arguments, the
// formatted copy, a long message in pieces and cut past 511 bytes, and the result read back; and
// the words every native call pushes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hook/nativecall.h"
#include "reload/notify.h"
#include "simhook.h"

namespace {

std::vector<std::string> recorded;

void keep(const char* line) {
    recorded.emplace_back(line);
}

class Feed : public ::testing::Test {
  protected:
    void SetUp() override {
        recorded.clear();
        simSetRecorder(keep);
    }
    void TearDown() override { simSetRecorder(nullptr); }
};

TEST_F(Feed, ThreeNativesInOrderWithTheFormattedCopy) {
    const int first = showNotification("~g~Successfully~w~ reloaded %s", "clouds.xml");
    const int second = showNotification("100%% plain");
    ASSERT_EQ(recorded.size(), 8u);
    EXPECT_EQ(recorded[0], "hook: native feed.begin(\"STRING\" in unit_tests.exe)");
    EXPECT_EQ(
        recorded[1],
        "hook: native feed.addText(\"~g~Successfully~w~ reloaded clouds.xml\" outside any module)");
    EXPECT_EQ(recorded[2], "hook: native feed.post(0x0000000000000000, 0x0000000000000001) -> " +
                               std::to_string(first));
    EXPECT_EQ(recorded[3], "feed: ~g~Successfully~w~ reloaded clouds.xml");
    EXPECT_EQ(recorded[7], "feed: 100% plain");
    // The result is what the posting call left in its result block: the hook's post number.
    EXPECT_EQ(second, first + 1);
}

// What the game shows of a message: the feed line, and the hook's notes of anything it lost.
struct Shown {
    std::string label;
    std::size_t components = 0;
    std::string feed;
    std::string notes;
};

Shown shownOf(const std::vector<std::string>& lines) {
    Shown shown;
    for (const std::string& line : lines) {
        const std::string begin = "hook: native feed.begin(\"";
        if (line.starts_with(begin)) {
            shown.label = line.substr(begin.size(), line.find('"', begin.size()) - begin.size());
        }
        shown.components += line.starts_with("hook: native feed.addText(") ? 1 : 0;
        if (line.starts_with("feed: ")) {
            shown.feed = line.substr(6);
        }
        if (line.find(" [") != std::string::npos) {
            shown.notes += line + "\n";
        }
    }
    return shown;
}

TEST_F(Feed, ALongMessageGoesInPiecesTheGameKeepsWholeAndPast511BytesEndsInAnEllipsis) {
    const std::string smile = "\xF0\x9F\x98\x80";
    const auto x = [](std::size_t count) { return std::string(count, 'x'); };
    const struct {
        const char* name;
        std::string message;
        const char* label;
        std::size_t components;
        std::string feed;
    } cases[] = {
        {"99 bytes", x(99), "STRING", 1, x(99)},
        {"100 bytes", x(100), "CELL_EMAIL_BCON", 2, x(100)},
        {"codes and characters across the pieces", x(97) + "~r~" + x(95) + smile + x(200),
         "CELL_EMAIL_BCON", 5, x(97) + "~r~" + x(95) + smile + x(200)},
        {"511 bytes", x(511), "CELL_EMAIL_BCON", 6, x(511)},
        {"512 bytes", x(512), "CELL_EMAIL_BCON", 6, x(508) + "..."},
        {"a code across the cut", x(507) + "~r~" + x(90), "CELL_EMAIL_BCON", 6, x(507) + "..."},
        {"a character across the cut", x(506) + smile + x(90), "CELL_EMAIL_BCON", 6,
         x(506) + "..."},
    };
    for (const auto& c : cases) {
        recorded.clear();
        showNotification("%s", c.message.c_str());
        const Shown shown = shownOf(recorded);
        EXPECT_EQ(shown.label, c.label) << c.name;
        EXPECT_EQ(shown.components, c.components) << c.name;
        EXPECT_EQ(shown.feed, c.feed) << c.name;
        EXPECT_EQ(shown.notes, "") << c.name;
    }
}

// Each kind of argument as the one 64-bit word it travels in: a 32-bit integer, negative too, in
// the low half of a cleared word, a float's bits there, an address whole.
TEST_F(Feed, EveryArgumentIsOneWordOfItsKind) {
    constexpr native::Native<void(std::int32_t, std::uint32_t, float, const char*)> probe{
        0x0123456789ABCDEF};
    static const char text[] = "x";
    native::call(probe, -1, 0xFFFFFFFFu, 1.5f, text);
    char address[19];
    std::snprintf(address, sizeof address, "0x%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(text)));
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], "hook: native 0x0123456789ABCDEF unknown (0x00000000FFFFFFFF, "
                           "0x00000000FFFFFFFF, 0x000000003FC00000, " +
                               std::string(address) + "): zeroed result");
}

} // namespace
