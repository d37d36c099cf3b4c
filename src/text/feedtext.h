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

// Text the plugin did not write (a file or folder name, a path, what a file or the settings hold)
// made safe to show on the feed or the panel: every "~" becomes "-", so nothing in it can begin a
// colour code or another of the game's inline codes, and every control character a blank, so
// nothing breaks a row. Every such text goes through this before it joins a message or a row.
inline std::string withoutCodeMarks(std::string text) {
    for (char& c : text) {
        const auto value = static_cast<unsigned char>(c);
        c = c == '~' ? '-' : value < 0x20 || value == 0x7F ? ' ' : c;
    }
    return text;
}
