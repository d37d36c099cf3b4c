// The checker's INI reading held against the Windows INI function it stands in for, on INI texts
// that exercise its rules: case, blanks, quotes, repeated sections and keys, odd lines.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "settings/inifile.h"
#include "scratch_folder.h"
#include "settings_cases.h"

namespace {

using namespace std::string_literals;

TEST(IniFile, ReadsValuesAsTheIniFunctionDoes) {
    ScratchFolder folder("inifile");
    ASSERT_TRUE(folder.entered());
    const std::string texts[] = {
        "[GLOBAL]\r\nkey=F10\r\n",
        "[global]\r\nKEY=f10\r\n",
        "  [GLOBAL]  \r\n  key  =  F 10  \r\n",
        "[ GLOBAL ]\r\nkey=1\r\n",
        "[GLOBAL]\nkey=1\n",
        "[GLOBAL]\r\nkey=\"quoted\"\r\n",
        "[GLOBAL]\r\nkey='single'\r\n",
        "[GLOBAL]\r\nkey=\"half\r\n",
        "[GLOBAL]\r\nkey=\"a\"b\"\r\n",
        "[GLOBAL]\r\nkey=\"\r\n",
        "[GLOBAL]\r\nkey=\r\n",
        "[GLOBAL]\r\nkey\r\n",
        "[GLOBAL]\r\nkey=1\r\nkey=2\r\n",
        "[GLOBAL]\r\nother=1\r\n[GLOBAL]\r\nkey=2\r\n",
        "[GLOBAL]\r\nkey=1\r\n[GLOBAL]\r\nkey=2\r\n",
        "[OTHER]\r\nkey=1\r\n",
        "key=1\r\n[GLOBAL]\r\n",
        "[GLOBAL]\r\n; key=1\r\nkey=2 ; comment\r\n",
        "[GLOBAL]\r\nkey=a=b\r\n",
        "[GLOBAL\r\nkey=1\r\n",
        "[GLOBAL]x\r\nkey=1\r\n",
        "\xEF\xBB\xBF[GLOBAL]\r\nkey=1\r\n",
        "[GLOBAL]\r\nkey=" + std::string(300, 'x') + "\r\n",
        "[GLOBAL]\r\n\tkey\t=\t9\t\r\n",
        "[GLOBAL]\rkey=cr alone\r",
        "[OTHER]\rkey=1\r[GLOBAL]\rkey=2\r",
        utf16("[GLOBAL]\r\nkey=wide\r\n", true),
        utf16("[GLOBAL]\r\nkey=wide\r\n", false),
        "",
        // A NUL byte ends the value where it stands; the blanks and quotes are judged before.
        "[GLOBAL]\r\nkey=F11\0junk\r\n"s,
        "[GLOBAL]\r\nkey=\0F11\r\n"s,
        "[GLOBAL]\r\nkey = F11 \0 x \r\n"s,
        "[GLOBAL]\r\nkey=\"F11\0\"\r\n"s,
        "[GLOBAL]\r\nkey=\"F11\"\0\r\n"s,
        "[GLOBAL]\r\nkey=1\0\nother=2\r\n"s,
        "[GLOBAL]\r\nk\0ey=1\r\n"s,
        "[GLO\0BAL]\r\nkey=1\r\n"s,
        "[GLOBAL]\0\r\nkey=1\r\n"s,
        "\0[GLOBAL]\r\nkey=5\r\n"s,
        utf16("[GLOBAL]\r\nkey=F11\0junk\r\n"s, true),
    };
    for (const std::string& text : texts) {
        CreateDirectoryA("Glowmender", nullptr);
        FILE* file = std::fopen("Glowmender/Glowmender.ini", "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        char windows[256] = {};
        GetPrivateProfileStringA("GLOBAL", "key", "<missing>", windows, sizeof windows,
                                 "./Glowmender\\Glowmender.ini");
        const std::optional<std::string> ours = iniValue(text, "GLOBAL", "key");
        EXPECT_EQ(ours.value_or("<missing>"), windows) << testing::PrintToString(text);
    }
}

} // namespace
