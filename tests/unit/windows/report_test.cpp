// The start-up report's probes against the real registry and real version resources: test keys
// under HKCU, the stand-in game's resource (whose file and product versions differ), files
// without one, and the report's two entries.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "log/report.h"
#include "scratch_folder.h"

namespace {

constexpr wchar_t testRoot[] = L"Software\\GlowmenderTests";
constexpr wchar_t unknownWindows[] = L"<Unknown Windows Version>";

// The log of the current directory with each time of writing replaced by "<time>".
std::string logWithoutTimes() {
    std::ifstream file("Glowmender.log", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return std::regex_replace(bytes, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] )"),
                              "[<time>] ");
}

TEST(VersionText, FourDecimalHalvesWithoutLeadingZeros) {
    const struct {
        DWORD most;
        DWORD least;
        const char* text;
    } cases[] = {
        {0x00000000, 0x00000000, "0.0.0.0"},
        {0x00010000, 0x0C170000, "1.0.3095.0"},
        {0x00010000, 0x00000C17, "1.0.0.3095"},
        {0x000A0000, 0x4A610001, "10.0.19041.1"},
        {0xFFFFFFFF, 0xFFFFFFFF, "65535.65535.65535.65535"},
        {0x80000001, 0x00018000, "32768.1.1.32768"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(versionText(c.most, c.least), c.text);
    }
}

class ProductNameKey : public ::testing::Test {
  protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, testRoot);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, testRoot, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, testRoot);
    }
    void set(DWORD type, const void* data, DWORD bytes) {
        ASSERT_EQ(
            RegSetValueExW(key_, L"ProductName", 0, type, static_cast<const BYTE*>(data), bytes),
            ERROR_SUCCESS);
    }
    void setText(const std::wstring& text) {
        set(REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    static std::wstring probe(RegistryQuery query = RegQueryValueExW) {
        return productNameAt(HKEY_CURRENT_USER, testRoot, query);
    }
    HKEY key_ = nullptr;
};

TEST_F(ProductNameKey, ValueAsStoredOrTheFallback) {
    EXPECT_EQ(probe(), unknownWindows) << "no ProductName value";
    EXPECT_EQ(productNameAt(HKEY_CURRENT_USER, L"Software\\GlowmenderTests\\Missing"),
              unknownWindows);

    const struct {
        const char* name;
        std::wstring stored;
        std::wstring read;
    } texts[] = {
        {"ordinary", L"Windows 10 Pro", L"Windows 10 Pro"},
        {"empty", L"", L""},
        {"beyond Latin-1", L"Windows \u20ac\u00e9", L"Windows \u20ac\u00e9"},
        // 103 units and the NUL fill the first 208 bytes exactly; a longer name takes a buffer of
        // the size the query asks for, up to 4 KiB: 2047 units and the NUL.
        {"longest for the first buffer", std::wstring(103, L'W'), std::wstring(103, L'W')},
        {"one unit longer", std::wstring(104, L'W'), std::wstring(104, L'W')},
        {"longer still", std::wstring(400, L'W'), std::wstring(400, L'W')},
        {"longest within 4 KiB", std::wstring(2047, L'W'), std::wstring(2047, L'W')},
        {"beyond 4 KiB", std::wstring(2048, L'W'), unknownWindows},
    };
    for (const auto& c : texts) {
        setText(c.stored);
        EXPECT_EQ(probe(), c.read) << c.name;
    }
}

TEST_F(ProductNameKey, DataEndsAtTheFirstNulOrTheReturnedLength) {
    const wchar_t multi[] = L"First\0Second\0";
    set(REG_MULTI_SZ, multi, sizeof multi);
    EXPECT_EQ(probe(), L"First");

    const wchar_t unterminated[] = {L'A', L'B', L'C'};
    set(REG_BINARY, unterminated, sizeof unterminated);
    EXPECT_EQ(probe(), L"ABC");

    // The registry type is not looked at: a number reads as the code units it holds.
    const DWORD number = 0x00410042;
    set(REG_DWORD, &number, sizeof number);
    EXPECT_EQ(probe(), L"BA");
}

int queryCalls;
int refusals;
LSTATUS refusal;

LSTATUS WINAPI countingQuery(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                             LPDWORD size) {
    ++queryCalls;
    if (queryCalls <= refusals) {
        if (refusal == ERROR_MORE_DATA) {
            *size += 2; // the value grew since the last query
        }
        return refusal;
    }
    return RegQueryValueExW(key, name, reserved, type, data, size);
}

TEST_F(ProductNameKey, OneQueryOrTwoWhenTheNameNeedsMoreRoom) {
    const struct {
        const char* name;
        std::wstring stored;
        int refused;
        LSTATUS refusal;
        int calls;
        std::wstring read;
    } cases[] = {
        {"fits the first buffer", L"Windows 11 Home", 0, 0, 1, L"Windows 11 Home"},
        {"needs more room", std::wstring(150, L'W'), 0, 0, 2, std::wstring(150, L'W')},
        {"needs more than 4 KiB", std::wstring(3000, L'W'), 0, 0, 1, unknownWindows},
        {"a failure is not retried", L"Windows 11 Home", 1, ERROR_ACCESS_DENIED, 1, unknownWindows},
        {"the name grows between the queries", L"Windows 11 Home", 2, ERROR_MORE_DATA, 2,
         unknownWindows},
    };
    for (const auto& c : cases) {
        setText(c.stored);
        queryCalls = 0;
        refusals = c.refused;
        refusal = c.refusal;
        EXPECT_EQ(probe(countingQuery), c.read) << c.name;
        EXPECT_EQ(queryCalls, c.calls) << c.name;
    }
}

TEST(ProductName, ReadsTheSystemsOwnValue) {
    wchar_t expected[256];
    DWORD size = sizeof expected;
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                           L"ProductName", RRF_RT_REG_SZ, nullptr, expected, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(windowsProductName(), expected);
}

// A scratch folder made the current directory, holding a copy of the stand-in game beside the
// tests' own folder, so the probes' relative paths resolve against it.
class GameFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.entered());
        ASSERT_TRUE(CopyFileA((folder_.previous() + "\\GTA5.exe").c_str(), "game.exe", FALSE));
        std::ofstream("plain.txt") << "no version here\n";
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        self_ = self;
    }
    ScratchFolder folder_{"report"};
    std::string self_; // an executable without version resource
};

TEST_F(GameFolder, FileVersionForTheGameAndProductVersionForKernelBase) {
    EXPECT_EQ(fileVersionText("./game.exe"), "1.0.3095.0");
    EXPECT_EQ(productVersionOf("./game.exe"), L"1.0.0.3095");
}

TEST_F(GameFolder, FilesWithoutVersionGiveTheFallbacks) {
    for (const std::string& path : {std::string("./GTA5.exe"), std::string("plain.txt"), self_}) {
        EXPECT_EQ(fileVersionText(path.c_str()), "UNKNOWN") << path;
        EXPECT_EQ(productVersionOf(path.c_str()), L"<unknown>") << path;
    }
}

TEST_F(GameFolder, ReportNamesProductKernelBaseAndTheGameInTheCurrentDirectory) {
    std::string product;
    for (wchar_t unit : windowsProductName()) {
        product += unit <= 0xFF ? static_cast<char>(unit) : '?';
    }
    std::string kernelBase;
    for (wchar_t unit : kernelBaseVersion()) {
        kernelBase += static_cast<char>(unit);
    }
    const std::string detected =
        "[<time>] [INFO] Detected " + product + " (" + kernelBase + ")\r\n";

    EXPECT_EQ(writeStartupReport(), "UNKNOWN");
    EXPECT_EQ(logWithoutTimes(), detected + "[<time>] [INFO] Using game version UNKNOWN\r\n");

    ASSERT_TRUE(DeleteFileA("Glowmender.log"));
    ASSERT_TRUE(MoveFileA("game.exe", "GTA5.exe"));
    EXPECT_EQ(writeStartupReport(), "1.0.3095.0");
    EXPECT_EQ(logWithoutTimes(), detected + "[<time>] [INFO] Using game version 1.0.3095.0\r\n");
}

} // namespace
