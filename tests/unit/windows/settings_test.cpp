// The settings as the plugin reads them from a real INI file through the Windows INI functions:
// key settings by number and by name, their notes, and the switches; and the platform-free
// reading of numbers held against the INI function it stands in for.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "settings/keynames.h"
#include "settings/settings.h"
#include "scratch_folder.h"

namespace {

void writeIni(const std::string& body) {
    CreateDirectoryA("Glowmender", nullptr);
    FILE* file = std::fopen("Glowmender/Glowmender.ini", "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(body.data(), 1, body.size(), file);
    std::fclose(file);
}

TEST(Settings, DefaultsWithoutAFileOrKey) {
    ScratchFolder folder("settings-defaults");
    ASSERT_TRUE(folder.entered());
    for (const char* body : {static_cast<const char*>(nullptr), "", "[OTHER]\r\nreload_key=65\r\n",
                             "[GLOBAL]\r\nother=1\r\n"}) {
        if (body != nullptr) {
            writeIni(body);
        }
        const Settings settings = readSettings();
        EXPECT_EQ(settings.reloadKey, 121u) << (body ? body : "no file");
        EXPECT_EQ(settings.compareKey, 0u);
        EXPECT_FALSE(settings.showProblems);
        EXPECT_FALSE(settings.checkFiles);
        EXPECT_FALSE(settings.logReloads);
        EXPECT_TRUE(settings.problems.empty());
    }
}

TEST(Settings, KeyByNumberOrNameAndANoteForAnythingElse) {
    ScratchFolder folder("settings-keys");
    ASSERT_TRUE(folder.entered());
    const struct {
        const char* text;
        std::uint32_t reloadKey;
        std::uint32_t compareKey;
        bool noted;
    } cases[] = {
        {"121", 121, 121, false},
        {"0x79", 121, 121, false},
        {"121abc", 121, 121, false},
        {"9", 9, 9, false},
        {"-1", 0xFFFFFFFFu, 0xFFFFFFFFu, false},
        {"300", 300, 300, false},
        {"0", 0, 0, false},
        {"F10", 121, 121, false},
        {"f10", 121, 121, false},
        {"  F9  ", 120, 120, false}, // the INI function trims the blanks
        {"\"F9\"", 120, 120, false}, // and a pair of quotes
        {"PageUp", 0x21, 0x21, false},
        {"NumPad5", 0x65, 0x65, false},
        {"Foo", 121, 0, true},
        {"Page Up", 121, 0, true},
        {"", 121, 0, false},
    };
    for (const auto& c : cases) {
        writeIni(std::string("[GLOBAL]\r\nreload_key=") + c.text + "\r\ncompare_key=" + c.text +
                 "\r\n");
        const Settings settings = readSettings();
        EXPECT_EQ(settings.reloadKey, c.reloadKey) << c.text;
        EXPECT_EQ(settings.compareKey, c.compareKey) << c.text;
        if (c.noted) {
            const std::string text = c.text;
            EXPECT_EQ(settings.problems,
                      (std::vector<std::string>{
                          "~y~Note:~w~ reload_key " + text + " is not a key; using F10",
                          "~y~Note:~w~ compare_key " + text + " is not a key; compare is off"}));
        } else {
            EXPECT_TRUE(settings.problems.empty()) << c.text;
        }
    }
}

TEST(Settings, Switches) {
    ScratchFolder folder("settings-switch");
    ASSERT_TRUE(folder.entered());
    const struct {
        const char* key;
        bool Settings::*field;
    } switches[] = {
        {"show_problems", &Settings::showProblems},
        {"check_files", &Settings::checkFiles},
        {"log_reloads", &Settings::logReloads},
    };
    for (const auto& [key, field] : switches) {
        for (const auto& [text, on] :
             {std::pair{"1", true}, {"0", false}, {"2", true}, {"no", false}}) {
            writeIni(std::string("[GLOBAL]\r\n") + key + "=" + text + "\r\n");
            const Settings settings = readSettings();
            EXPECT_EQ(settings.*field, on) << key << "=" << text;
            // Each switch is its own: the others stay off.
            int onCount = 0;
            for (const auto& other : switches) {
                onCount += settings.*(other.field) ? 1 : 0;
            }
            EXPECT_EQ(onCount, on ? 1 : 0) << key << "=" << text;
        }
    }
}

// The checker reads numbers without Windows; it must agree with the function it stands in for.
TEST(Settings, NumbersReadAsTheIniFunctionReadsThem) {
    ScratchFolder folder("settings-numbers");
    ASSERT_TRUE(folder.entered());
    const std::string texts[] = {
        "121",        "0x79",       "0X79",        "0o17",        "0b101",
        "0b2",        "0x",         "07",          "121abc",      "abc",
        "-1",         "+300",       "--1",         "- 1",         "4294967296",
        "4294967417", "0xFFFFFFFF", "0xffffffff1", "99999999999", std::string(26, '0') + "1239",
        "1 2",        "-0x10",      "+0b11",
    };
    for (const std::string& text : texts) {
        writeIni("[GLOBAL]\r\nvalue=" + text + "\r\n");
        const UINT windows =
            GetPrivateProfileIntA("GLOBAL", "value", 77, "./Glowmender\\Glowmender.ini");
        EXPECT_EQ(iniIntegerOf(text, 77), windows) << text;
    }
}

} // namespace
