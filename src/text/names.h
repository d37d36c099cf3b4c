// Names compared as Windows compares file, folder, INI section and key names: without regard to
// the case of A to Z. Every other byte, those of UTF-8 names included, compares as it is. Free of
// any platform, for the plugin and the checker alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = lowerAscii(c);
    }
    return result;
}

constexpr bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}
