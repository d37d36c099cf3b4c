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
#include "settings_cases.h"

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
    for (const char* body : {static_cast<const char*>(nullptr), "", "[GLOBAL]\r\n"}) {
        if (body != nullptr) {
            writeIni(body);
        }
        const Settings settings = readSettings();
        EXPECT_EQ(changedValues(settings), std::vector<std::string>{}) << (body ? body : "no file");
        EXPECT_TRUE(settings.notes.empty());
    }
}

// A key setting as the INI functions return its text: blanks and quotes taken off, numbers read
// as the integer function reads them.
TEST(Settings, KeyByNumberOrNameAndANoteForAnythingElse) {
    ScratchFolder folder("settings-keys");
    ASSERT_TRUE(folder.entered());
    const struct {
        const char* text;
        std::uint32_t reloadKey;
        bool noted;
    } cases[] = {
        {"121", 121, false},    {"0x79", 121, false},       {"121abc", 121, false},
        {"9", 9, false},        {"-1", 0xFFFFFFFFu, false}, {"300", 300, false},
        {"F10", 121, false},    {"f10", 121, false},        {"  F9  ", 120, false},
        {"\"F9\"", 120, false}, {"PageUp", 0x21, false},    {"NumPad5", 0x65, false},
        {"Foo", 121, true},     {"Page Up", 121, true},     {"", 121, false},
        {"\" \"", 121, false}, // a quoted blank: no value, as an empty one
    };
    for (const auto& c : cases) {
        writeIni(std::string("[GLOBAL]\r\nreload_key=") + c.text + "\r\n");
        const Settings settings = readSettings();
        EXPECT_EQ(settings.reloadKey, c.reloadKey) << c.text;
        std::vector<std::string> notes;
        for (const SettingNote& note : settings.notes) {
            notes.push_back(note.text);
        }
        EXPECT_EQ(notes, c.noted ? std::vector<std::string>{"~y~Note:~w~ reload_key " +
                                                            std::string(c.text) +
                                                            " is not a key; using F10"}
                                 : std::vector<std::string>{})
            << c.text;
    }
}

// The platform-free reading the checker uses, held against the plugin's own through the INI
// functions, on the rules' table.
TEST(Settings, TheWindowsReadingAgreesOnEveryFileOfTheTable) {
    ScratchFolder folder("settings-table");
    ASSERT_TRUE(folder.entered());
    for (const SettingsCase& c : settingsCases()) {
        writeIni(c.ini);
        const Settings windows = readSettings();
        EXPECT_EQ(changedValues(windows), c.values) << c.name;
        EXPECT_EQ(noteTexts(windows), c.notes) << c.name;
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
