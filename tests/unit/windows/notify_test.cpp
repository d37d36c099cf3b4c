// The feed notification as the stand-in hook sees it: three natives, their arguments, the
// formatted copy, the cut at 511 characters and the result read back; and the words every native
// call pushes.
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

TEST_F(Feed, LongMessageIsCutToFiveHundredElevenCharacters) {
    const std::string longText(600, 'x');
    showNotification("%s", longText.c_str());
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[3], "feed: " + std::string(511, 'x'));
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
