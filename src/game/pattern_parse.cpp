#include <sstream>

#include "game/pattern.h"

std::uint8_t parseHexByte(const std::string& token) {
    std::istringstream in(token);
    std::uint32_t value = 0;
    if (!(in >> std::hex >> value)) {
        return 0;
    }
    return static_cast<std::uint8_t>(value & 0xFF);
}

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

bool parsePattern(const char* pattern, std::vector<PatternByte>& elements) {
    elements.clear();
    std::istringstream words(pattern);
    std::string token;
    while (words >> token) {
        if (token[0] == '?') {
            elements.push_back({true, 0});
        } else if (token.size() == 2 && isHexDigit(token[0]) && isHexDigit(token[1])) {
            elements.push_back({false, parseHexByte(token)});
        } else {
            return false;
        }
    }
    return true;
}
