// How the stand-ins' transcripts show what a plugin hands them: texts and addresses by what they
// are, never as raw numbers that change from build to build.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "wide_text.h"

// Quoted, with quotes, backslashes and bytes outside printable ASCII escaped, cut at 1024
// characters.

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

// The file name of a module, without its folder, in UTF-8.
inline std::string moduleName(HMODULE module) {
    const std::wstring path = module == nullptr ? std::wstring() : modulePathWide(module);
    if (path.empty()) {
        char text[48];
        std::snprintf(text, sizeof text, "<no module %p>", static_cast<void*>(module));
        return text;
    }
    return utf8Text(path.substr(path.find_last_of(L'\\') + 1));
}

// "in <module>" for the module whose image holds `address`, or "outside any module".
inline std::string whereIs(const void* address) {
    HMODULE module = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(address), &module)) {
        return "in " + moduleName(module);
    }
    return "outside any module";
}
