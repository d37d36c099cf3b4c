#include "settings/keynames.h"

#include <algorithm>
#include <cstddef>

#include "text/names.h"

namespace {

struct NamedKey {
    const char* name;
    std::uint32_t code;
};

// Virtual-key codes by the names the INI file may use for them, searched both ways: a name for its
// code, a code for its name.
constexpr NamedKey namedKeys[] = {
    {"F1", 0x70},        {"F2", 0x71},       {"F3", 0x72},      {"F4", 0x73},
    {"F5", 0x74},        {"F6", 0x75},       {"F7", 0x76},      {"F8", 0x77},
    {"F9", 0x78},        {"F10", 0x79},      {"F11", 0x7A},     {"F12", 0x7B},
    {"F13", 0x7C},       {"F14", 0x7D},      {"F15", 0x7E},     {"F16", 0x7F},
    {"F17", 0x80},       {"F18", 0x81},      {"F19", 0x82},     {"F20", 0x83},
    {"F21", 0x84},       {"F22", 0x85},      {"F23", 0x86},     {"F24", 0x87},
    {"NumPad0", 0x60},   {"NumPad1", 0x61},  {"NumPad2", 0x62}, {"NumPad3", 0x63},
    {"NumPad4", 0x64},   {"NumPad5", 0x65},  {"NumPad6", 0x66}, {"NumPad7", 0x67},
    {"NumPad8", 0x68},   {"NumPad9", 0x69},  {"A", 0x41},       {"B", 0x42},
    {"C", 0x43},         {"D", 0x44},        {"E", 0x45},       {"F", 0x46},
    {"G", 0x47},         {"H", 0x48},        {"I", 0x49},       {"J", 0x4A},
    {"K", 0x4B},         {"L", 0x4C},        {"M", 0x4D},       {"N", 0x4E},
    {"O", 0x4F},         {"P", 0x50},        {"Q", 0x51},       {"R", 0x52},
    {"S", 0x53},         {"T", 0x54},        {"U", 0x55},       {"V", 0x56},
    {"W", 0x57},         {"X", 0x58},        {"Y", 0x59},       {"Z", 0x5A},
    {"Insert", 0x2D},    {"Delete", 0x2E},   {"Home", 0x24},    {"End", 0x23},
    {"PageUp", 0x21},    {"PageDown", 0x22}, {"Pause", 0x13},   {"ScrollLock", 0x91},
    {"Space", 0x20},     {"Tab", 0x09},      {"Enter", 0x0D},   {"Escape", 0x1B},
    {"Backspace", 0x08}, {"Left", 0x25},     {"Up", 0x26},      {"Right", 0x27},
    {"Down", 0x28},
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
    for (const NamedKey& key : namedKeys) {
        if (sameName(name, key.name)) {
            return key.code;
        }
    }
    return 0;
}

const char* keyNameOfCode(std::uint32_t code) {
    for (const NamedKey& key : namedKeys) {
        if (key.code == code) {
            return key.name;
        }
    }
    return nullptr;
}

std::string keyDisplayName(std::uint32_t code) {
    if (const char* name = keyNameOfCode(code)) {
        return name;
    }
    return "key " + std::to_string(code);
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

namespace {

// The number a value text begins with, by the integer INI function's rules but for the cut to
// its first characters: its magnitude modulo 2^32, whether it is negative, and whether the
// magnitude fits in 32 bits at all.
struct IniNumber {
    std::uint32_t magnitude = 0;
    bool negative = false;
    bool fits = true;
};

IniNumber iniNumberOf(std::string_view text) {
    IniNumber number;
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        number.negative = text[i] == '-';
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
    // The magnitude exactly while it fits; past 32 bits it stays just past them.
    constexpr std::uint64_t past = std::uint64_t{1} << 32;
    std::uint64_t exact = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i]);
        if (digit < 0 || digit >= base) {
            break;
        }
        number.magnitude =
            number.magnitude * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
        exact = std::min(
            exact * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit), past);
    }
    number.fits = exact < past;
    return number;
}

} // namespace

std::uint32_t iniIntegerOf(std::string_view text, std::uint32_t fallback) {
    if (text.empty()) {
        return fallback;
    }
    // The integer reader fetches the value into a buffer of 30 characters.
    const IniNumber number = iniNumberOf(text.substr(0, 29));
    return number.negative ? 0u - number.magnitude : number.magnitude;
}

bool iniNumberFits(std::string_view text) {
    return iniNumberOf(text).fits;
}
