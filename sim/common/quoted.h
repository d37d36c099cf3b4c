// How the stand-ins' transcripts show a text from a plugin or from game memory: quoted, with
// quotes, backslashes and bytes outside printable ASCII escaped, and cut at 1024 characters.
#pragma once

#include <cstdio>
#include <string>

inline std::string quoted(const char* text) {
    if (text == nullptr) {
        return "null";
    }
    std::string out = "\"";
    for (std::size_t i = 0; text[i] != '\0' && i < 1024; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
