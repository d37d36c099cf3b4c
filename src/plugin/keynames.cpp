#include "plugin/keynames.h"

#include <cstddef>

#include "reload/text.h"

namespace {

struct NamedKey {
    const char* name;
    std::uint32_t code;
};

// Virtual-key codes, by the names the INI file may use for them. Letters, function keys and
// number-pad digits follow in runs and are worked out below.
constexpr NamedKey namedKeys[] = {
    {"Insert", 0x2D},   {"Delete", 0x2E}, {"Home", 0x24},       {"End", 0x23},   {"PageUp", 0x21},
    {"PageDown", 0x22}, {"Pause", 0x13},  {"ScrollLock", 0x91}, {"Space", 0x20}, {"Tab", 0x09},
    {"Enter", 0x0D},    {"Escape", 0x1B}, {"Backspace", 0x08},  {"Left", 0x25},  {"Up", 0x26},
    {"Right", 0x27},    {"Down", 0x28},
};

constexpr std::uint32_t firstFunctionKey = 0x70; // F1; F24 is 0x87
constexpr std::uint32_t firstNumPadKey = 0x60;   // NumPad0; NumPad9 is 0x69
constexpr std::uint32_t firstLetterKey = 0x41;   // A; Z is 0x5A

// The names of the runs, so that keyNameOfCode can hand out a stable text.
constexpr const char* functionKeyNames[24] = {
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24",
};
constexpr const char* numPadKeyNames[10] = {
    "NumPad0", "NumPad1", "NumPad2", "NumPad3", "NumPad4",
    "NumPad5", "NumPad6", "NumPad7", "NumPad8", "NumPad9",
};
constexpr const char* letterKeyNames[26] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
};

// The blanks the INI functions skip before a number: every character up to the space.
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

std::uint32_t keyCodeOfName(std::string_view name) {
    for (std::uint32_t i = 0; i < 24; ++i) {
        if (sameName(name, functionKeyNames[i])) {
            return firstFunctionKey + i;
        }
    }
    for (std::uint32_t i = 0; i < 10; ++i) {
        if (sameName(name, numPadKeyNames[i])) {
            return firstNumPadKey + i;
        }
    }
    for (std::uint32_t i = 0; i < 26; ++i) {
        if (sameName(name, letterKeyNames[i])) {
            return firstLetterKey + i;
        }
    }
    for (const NamedKey& key : namedKeys) {
        if (sameName(name, key.name)) {
            return key.code;
        }
    }
    return 0;
}

const char* keyNameOfCode(std::uint32_t code) {
    if (code >= firstFunctionKey && code < firstFunctionKey + 24) {
        return functionKeyNames[code - firstFunctionKey];
    }
    if (code >= firstNumPadKey && code < firstNumPadKey + 10) {
        return numPadKeyNames[code - firstNumPadKey];
    }
    if (code >= firstLetterKey && code < firstLetterKey + 26) {
        return letterKeyNames[code - firstLetterKey];
    }
    for (const NamedKey& key : namedKeys) {
        if (key.code == code) {
            return key.name;
        }
    }
    return nullptr;
}

KeyText classifyKeyText(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) {
        ++first;
    }
    if (first == text.size()) {
        return {KeyTextKind::Empty, 0};
    }
    const char c = text[first];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
        return {KeyTextKind::Number, 0};
    }
    const std::uint32_t code = keyCodeOfName(text);
    if (code != 0) {
        return {KeyTextKind::Name, code};
    }
    return {KeyTextKind::Unknown, 0};
}

std::uint32_t iniIntegerOf(std::string_view text, std::uint32_t fallback) {
    if (text.empty()) {
        return fallback;
    }
    // The integer reader fetches the value into a buffer of 30 characters.
    text = text.substr(0, 29);
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i + 1 < text.size() && text[i] == '0') {
        switch (text[i + 1]) {
        case 'x':
            base = 16;
            break;
        case 'o':
            base = 8;
            break;
        case 'b':
            base = 2;
            break;
        default:
            break;
        }
        if (base != 10) {
            i += 2;
        }
    }
    std::uint32_t total = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i]);
        if (digit < 0 || digit >= base) {
            break;
        }
        total = total * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    return negative ? 0u - total : total;
}
