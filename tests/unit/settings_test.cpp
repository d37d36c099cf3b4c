// The settings' rules on a table of files: values in numbers, names and words, and a note for
// everything that does not mean what it says, counted as a problem where a setting does not do
// what the file asks.
#include <gtest/gtest.h>

#include "settings/inifile.h"
#include "settings_cases.h"

namespace {

TEST(Settings, EachFileGivesItsValuesAndNotes) {
    for (const SettingsCase& c : settingsCases()) {
        const Settings settings = settingsFromIniText(c.ini);
        EXPECT_EQ(changedValues(settings), c.values) << c.name;
        EXPECT_EQ(noteTexts(settings), c.notes) << c.name;
    }
}

TEST(Settings, AFileThatCannotBeReadGivesTheDefaultsAndSaysSo) {
    const Settings settings = settingsFromIniText("[GLOBAL]\r\nreload_key=F11\r\n", true);
    EXPECT_EQ(changedValues(settings), std::vector<std::string>{});
    EXPECT_EQ(noteTexts(settings),
              std::vector<std::string>{"!Glowmender.ini cannot be read; using the defaults"});
}

TEST(Settings, KeyboardKeysAreTheCodesAKeyboardSends) {
    for (std::uint32_t code : {0x08u, 0x0Du, 0x20u, 0x41u, 0x79u, 0x90u, 0xA0u, 0xBAu, 0xFEu}) {
        EXPECT_TRUE(isKeyboardKey(code)) << code;
    }
    for (std::uint32_t code : {0u, 1u, 2u, 4u, 7u, 0x3Au, 0x88u, 0xC1u, 0xDAu, 0xE8u, 255u}) {
        EXPECT_FALSE(isKeyboardKey(code)) << code;
    }
}

} // namespace
