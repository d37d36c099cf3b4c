// The log file as the C runtime writes it: replaced with its header at attach, entries appended
// with CR LF line ends, bodies formatted by the Windows runtime or written unchanged, local time,
// and a file that cannot be opened.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "log/buildtime.h"
#include "log/log.h"
#include "scratch_folder.h"

namespace {

const std::string ruler(110, '=');

class LogFolder : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder_.entered()); }
    void TearDown() override {
        if (hadZone_) {
            setZone(savedZone_.c_str());
        }
    }

    // Every time text of the process changes with the zone; restored after the test.
    void setZone(const char* zone) {
        if (!hadZone_) {
            const char* old = std::getenv("TZ");
            savedZone_ = old != nullptr ? old : "";
            hadZone_ = true;
        }
        _putenv_s("TZ", zone);
        _tzset();
    }

    static std::string logBytes() {
        std::ifstream file("Glowmender.log", std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // The log split at CR LF, each line's time of writing replaced by "<time>"; fails on a line
    // end of any other kind.
    static std::vector<std::string> logLines() {
        const std::string bytes = logBytes();
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            std::string line = bytes.substr(start, end - start);
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare line end: " << line;
            lines.push_back(std::regex_replace(
                line, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] )"), "[<time>] "));
        }
        EXPECT_EQ(start, bytes.size()) << "log does not end in CR LF";
        return lines;
    }

  private:
    ScratchFolder folder_{"log"};
    std::string savedZone_;
    bool hadZone_ = false;
};

TEST_F(LogFolder, AttachReplacesAnEarlierLogWithHeaderAndRuler) {
    {
        std::ofstream old("Glowmender.log", std::ios::binary);
        for (int i = 0; i < 200; ++i) {
            old << "[2001-01-01 00:00:00] [ERROR] left from an earlier run\r\n";
        }
    }
    ASSERT_TRUE(createLogFile());
    const std::string built = buildTimeText(parseBuildTime());
    EXPECT_TRUE(std::regex_match(built, std::regex(R"([A-Z][a-z]{2} \d\d \d{4} \d\d:\d\d:\d\d)")))
        << built;
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "[<time>] [INFO] Glowmender.asi (built " + built + ")",
                              ruler,
                          }));
}

TEST_F(LogFolder, EntriesFollowInOrderWithTheirBodies) {
    ASSERT_TRUE(createLogFile());
    EXPECT_TRUE(logInfo("100% sure: %s %d %n %%\n"));
    EXPECT_TRUE(logInfoWide(L"Caf\u00e9 \u00ff\u0100 \u20ac%s\n"));
    EXPECT_TRUE(logInit("Successfully retrieved MODULEINFO: %s => 0x%p (0x%08X)\n",
                        "Z:\\games\\GTA5.exe", reinterpret_cast<void*>(0x140000000ull), 0x159000u));
    EXPECT_TRUE(logError("Unable to find address #%d. Aborting...", 4));
    EXPECT_TRUE(logDebug("%llX\n%llX, %llX, %llX\n", 0x7FF6A0001000ull, 0x7FF6A0002000ull, 0ull,
                         0xFFFFFFFFFFFFFFFFull));

    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{
                  "[<time>] [INFO] 100% sure: %s %d %n %%",
                  "[<time>] [INFO] Caf\xE9 \xFF? ?%s",
                  "[<time>] [INIT] Successfully retrieved MODULEINFO: Z:\\games\\GTA5.exe => "
                  "0x0000000140000000 (0x00159000)",
                  // No line end of its own: the next entry's prefix continues the line.
                  "[<time>] [ERROR] Unable to find address #4. Aborting...[<time>] [DEBUG] "
                  "7FF6A0001000",
                  "7FF6A0002000, 0, FFFFFFFFFFFFFFFF",
              }));
}

TEST_F(LogFolder, WritersAppendWithoutHeaderWhenTheFileIsGone) {
    ASSERT_TRUE(createLogFile());
    ASSERT_TRUE(DeleteFileA("Glowmender.log"));
    EXPECT_TRUE(logError("Unable to find address #%d. Aborting...\n", 1));
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"[<time>] [ERROR] Unable to find address #1. Aborting..."});
}

TEST_F(LogFolder, UnwritableLogStopsNothingAndEachWriterTriesAgain) {
    ASSERT_TRUE(CreateDirectoryA("Glowmender.log", nullptr));
    EXPECT_FALSE(createLogFile());
    EXPECT_FALSE(logInfo("info\n"));
    EXPECT_FALSE(logInfoWide(L"wide\n"));
    EXPECT_FALSE(logInit("%s\n", "init"));
    EXPECT_FALSE(logError("%s\n", "error"));
    EXPECT_FALSE(logDebug("%llX\n", 1ull));
    EXPECT_NE(GetFileAttributesA("Glowmender.log") & FILE_ATTRIBUTE_DIRECTORY, 0u);

    ASSERT_TRUE(RemoveDirectoryA("Glowmender.log"));
    EXPECT_TRUE(logInfo("back\n"));
    EXPECT_EQ(logLines(), std::vector<std::string>{"[<time>] [INFO] back"});
}

TEST_F(LogFolder, TimesAreLocalTimesOfWritingAndTheBuildTimeKeepsItsClock) {
    const auto tokyoText = [](std::time_t moment) {
        moment += 9 * 3600;
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::gmtime(&moment));
        return std::string(text);
    };
    setZone("JST-9");
    const std::string before = tokyoText(std::time(nullptr));
    ASSERT_TRUE(createLogFile());
    ASSERT_TRUE(logInfo("x\n"));
    const std::string after = tokyoText(std::time(nullptr));
    const std::string tokyo = logBytes();

    const std::regex header(R"(^\[([^\]]+)\] \[INFO\] Glowmender\.asi \(built ([^)]+)\)\r\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(tokyo, match, header)) << tokyo;
    const std::string tokyoBuilt = match[2];
    for (const std::string& written :
         {std::string(match[1]), tokyo.substr(tokyo.rfind("\n[") + 2, 19)}) {
        EXPECT_LE(before, written);
        EXPECT_GE(after, written);
    }

    // Nineteen hours away, the header still shows the same build time.
    setZone("HST10");
    ASSERT_TRUE(createLogFile());
    const std::string honolulu = logBytes();
    ASSERT_TRUE(std::regex_search(honolulu, match, header)) << honolulu;
    EXPECT_EQ(std::string(match[2]), tokyoBuilt);
    EXPECT_NE(honolulu.substr(1, 19), tokyo.substr(1, 19));
}

} // namespace
