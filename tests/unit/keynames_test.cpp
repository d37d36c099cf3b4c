// Key settings as text: every key name and its code, how a value text reads, and the INI
// functions' reading of numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "settings/keynames.h"

namespace {

TEST(KeyNames, EveryNameGivesItsCodeInAnyCaseAndBack) {
    const struct {
        const char* name;
        std::uint32_t code;
    } cases[] = {
        {"F1", 0x70},       {"F10", 0x79},     {"F24", 0x87},        {"A", 0x41},
        {"Z", 0x5A},        {"NumPad0", 0x60}, {"NumPad9", 0x69},    {"Insert", 0x2D},
        {"Delete", 0x2E},   {"Home", 0x24},    {"End", 0x23},        {"PageUp", 0x21},
        {"PageDown", 0x22}, {"Pause", 0x13},   {"ScrollLock", 0x91}, {"Space", 0x20},
        {"Tab", 0x09},      {"Enter", 0x0D},   {"Escape", 0x1B},     {"Backspace", 0x08},
        {"Left", 0x25},     {"Up", 0x26},      {"Right", 0x27},      {"Down", 0x28},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyCodeOfName(c.name), c.code) << c.name;
        ASSERT_NE(keyNameOfCode(c.code), nullptr) << c.name;
        EXPECT_STREQ(keyNameOfCode(c.code), c.name);
        std::string lower = c.name, upper = c.name;
        for (char& ch : lower) {
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        for (char& ch : upper) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        EXPECT_EQ(keyCodeOfName(lower), c.code) << lower;
        EXPECT_EQ(keyCodeOfName(upper), c.code) << upper;
    }
    // Every code from 0 to 255 that has a name maps back to it: no two names share a code.
    int named = 0;
    for (std::uint32_t code = 0; code < 256; ++code) {
        if (const char* name = keyNameOfCode(code)) {
            EXPECT_EQ(keyCodeOfName(name), code) << name;
            ++named;
        }
    }
    EXPECT_EQ(named, 24 + 26 + 10 + 17);
}

TEST(KeyNames, TextsThatAreNoName) {
    for (const char* text : {"", "F0", "F25", "F100", "1", "NumPad", "NumPad10", "Num5", "Page Up",
                             "PgUp", "Esc", "Return", "Foo", "AA", " F10", "F10 ",
                             "F\xC4"
                             "10"}) {
        EXPECT_EQ(keyCodeOfName(text), 0u) << '"' << text << '"';
    }
    EXPECT_EQ(keyNameOfCode(0), nullptr);
    EXPECT_EQ(keyNameOfCode(0x30), nullptr) << "no digit names";
    EXPECT_EQ(keyNameOfCode(300), nullptr);
}

TEST(KeyNames, HowAValueTextReads) {
    const struct {
        const char* text;
        KeyTextKind kind;
        std::uint32_t code;
    } cases[] = {
        {"", KeyTextKind::Empty, 0},         {"  \t", KeyTextKind::Empty, 0},
        {"121", KeyTextKind::Number, 0},     {"0x79", KeyTextKind::Number, 0},
        {"121abc", KeyTextKind::Number, 0},  {"-1", KeyTextKind::Number, 0},
        {"+5", KeyTextKind::Number, 0},      {"  9", KeyTextKind::Number, 0},
        {"9", KeyTextKind::Number, 0}, // a digit is a number, never the key "9"
        {"F10", KeyTextKind::Name, 0x79},    {"f10", KeyTextKind::Name, 0x79},
        {"PageUp", KeyTextKind::Name, 0x21}, {"NumPad5", KeyTextKind::Name, 0x65},
        {"Foo", KeyTextKind::Unknown, 0},    {"x79", KeyTextKind::Unknown, 0},
        {"F10;", KeyTextKind::Unknown, 0},
    };
    for (const auto& c : cases) {
        const KeyText read = classifyKeyText(c.text);
        EXPECT_EQ(read.kind, c.kind) << '"' << c.text << '"';
        EXPECT_EQ(read.code, c.code) << '"' << c.text << '"';
    }
}

TEST(KeyNames, NumbersAsTheIniFunctionsReadThem) {
    const struct {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"", 77}, // the fallback
        {"121", 121},
        {"0x79", 121},
        {"0X79", 0}, // only a lower-case prefix names a base
        {"0o17", 15},
        {"0b101", 5},
        {"0b2", 0},
        {"0x", 0},
        {"07", 7},
        {"121abc", 121},
        {"abc", 0},
        {"-1", 0xFFFFFFFFu},
        {"+300", 300},
        {"--1", 0},
        {"- 1", 0},
        {" \t 42", 42},
        {"4294967296", 0}, // wraps modulo 2^32
        {"4294967417", 121},
        {"0xFFFFFFFF", 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iniIntegerOf(c.text, 77), c.value) << '"' << c.text << '"';
    }
    // Read from a buffer of 30 characters: the 30th and later never count.
    EXPECT_EQ(iniIntegerOf(std::string(26, '0') + "1239", 77), 123u);
}

} // namespace
