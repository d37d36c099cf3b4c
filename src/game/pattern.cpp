#include "game/pattern.h"

#include <sstream>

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

}  // namespace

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

const std::uint8_t* scanForPatternPlain(const std::uint8_t* base, std::uint64_t size,
                                        const char* pattern) {
    std::vector<PatternByte> elements;
    if (!parsePattern(pattern, elements) || size == 0) {
        return nullptr;
    }
    const std::uint64_t n = elements.size();
    for (std::uint64_t offset = 0; offset + n <= size; ++offset) {
        std::uint64_t j = 0;
        while (j < n && (elements[j].wildcard || base[offset + j] == elements[j].value)) {
            ++j;
        }
        if (j == n) {
            return base + offset;
        }
    }
    return nullptr;
}

const std::uint8_t* scanForPattern(const std::uint8_t* base, std::uint64_t size,
                                   const char* pattern) {
    return scanForPatternPlain(base, size, pattern);
}

void scanForPatterns(const std::uint8_t* base, std::uint64_t size, const char* const* patterns,
                     std::size_t count, const std::uint8_t** results) {
    for (std::size_t i = 0; i < count; ++i) {
        results[i] = scanForPattern(base, size, patterns[i]);
    }
}
