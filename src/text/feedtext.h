// The game's feed and screen texts carry inline colour codes ("~r~", "~w~"...): taken out where
// the text goes elsewhere, and kept out of what a file brings in.
#pragma once

#include <string>

// The text without the colour codes the plugin's own messages use, for the console and the log.
inline std::string withoutColourCodes(std::string text) {
    for (const char* code : {"~y~", "~w~", "~r~", "~g~", "~b~"}) {
        for (std::size_t at; (at = text.find(code)) != std::string::npos;) {
            text.erase(at, 3);
        }
    }
    return text;
}

// Text taken from a file, made safe to show: every "~" becomes "-", so nothing in it can begin
// a colour code or another of the game's inline codes.
inline std::string withoutCodeMarks(std::string text) {
    for (char& c : text) {
        c = c == '~' ? '-' : c;
    }
    return text;
}
