#include "reload/timecyclerows.h"

#include <expat.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

struct Reading {
    XML_Parser parser = nullptr;
    std::vector<TimecycleRegion>* regions = nullptr;
    unsigned depth = 0;       // of the element being read, the root at 1
    unsigned regionDepth = 0; // of the open region; 0 outside any
    bool inRow = false;       // a child of the open region is open
    std::string text;         // the open row's own text so far
    bool failed = false;      // memory ran out: the parse stops
};

// A token as the game writes numbers: an optional sign, digits with an optional fraction (or a
// fraction alone), then an optional exponent. Anything else, "inf" and "nan" too, is no number.
double numberOf(std::string_view token) {
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    for (const char c : token) {
        if ((c < '0' || c > '9') && c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
            return notANumber;
        }
    }
    const char* first = token.data();
    const char* const last = first + token.size();
    // from_chars takes a minus but no plus.
    if (first != last && *first == '+' && first + 1 != last && first[1] != '-' && first[1] != '+') {
        ++first;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // A value out of a double's range (1e999) cannot be drawn or compared either.
    return error == std::errc() && end == last && std::isfinite(value) ? value : notANumber;
}

void endRow(Reading& reading) {
    TimecycleRow& row = reading.regions->back().rows.back();
    const std::string& text = reading.text;
    std::size_t at = 0;
    while (at < text.size()) {
        at = text.find_first_not_of(" \t\r\n", at);
        if (at == std::string::npos) {
            break;
        }
        std::size_t end = text.find_first_of(" \t\r\n", at);
        end = end == std::string::npos ? text.size() : end;
        row.values.push_back(numberOf(std::string_view(text).substr(at, end - at)));
        at = end;
    }
    reading.text.clear();
}

template <typename Step> void guarded(Reading& reading, Step&& step) {
    if (reading.failed) {
        return;
    }
    try {
        step();
    } catch (...) {
        // Out of memory: stop rather than throw through the parser.
        reading.failed = true;
        XML_StopParser(reading.parser, XML_FALSE);
    }
}

void XMLCALL startElement(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto& reading = *static_cast<Reading*>(user);
    ++reading.depth;
    guarded(reading, [&] {
        if (reading.regionDepth == 0) {
            if (std::strcmp(name, "region") != 0) {
                return;
            }
            reading.regionDepth = reading.depth;
            TimecycleRegion& region = reading.regions->emplace_back();
            for (const XML_Char** at = attributes; *at != nullptr; at += 2) {
                if (std::strcmp(at[0], "name") == 0) {
                    region.name = at[1];
                }
            }
        } else if (reading.depth == reading.regionDepth + 1) {
            reading.regions->back().rows.push_back({name, {}});
            reading.inRow = true;
            reading.text.clear();
        }
    });
}

void XMLCALL endElement(void* user, const XML_Char*) {
    auto& reading = *static_cast<Reading*>(user);
    guarded(reading, [&] {
        if (reading.inRow && reading.depth == reading.regionDepth + 1) {
            endRow(reading);
            reading.inRow = false;
        } else if (reading.depth == reading.regionDepth) {
            reading.regionDepth = 0;
        }
    });
    --reading.depth;
}

void XMLCALL characterData(void* user, const XML_Char* text, int length) {
    auto& reading = *static_cast<Reading*>(user);
    // Only the row's own text: what its children hold is theirs.
    if (reading.inRow && reading.depth == reading.regionDepth + 1) {
        guarded(reading, [&] { reading.text.append(text, static_cast<std::size_t>(length)); });
    }
}

void XMLCALL refuseEntityDeclaration(void* user, const XML_Char*, int, const XML_Char*, int,
                                     const XML_Char*, const XML_Char*, const XML_Char*,
                                     const XML_Char*) {
    XML_StopParser(static_cast<Reading*>(user)->parser, XML_FALSE);
}

int XMLCALL refuseNotStandalone(void*) {
    return XML_STATUS_ERROR;
}

} // namespace

bool readTimecycleRows(const void* bytes, std::size_t size, std::vector<TimecycleRegion>& regions) {
    regions.clear();
    if (size > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    const XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        return false;
    }
    Reading reading;
    reading.parser = parser;
    reading.regions = &regions;
    XML_SetUserData(parser, &reading);
    // As the XML check reads: nothing outside the bytes, no entity expanded.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetEntityDeclHandler(parser, refuseEntityDeclaration);
    XML_SetNotStandaloneHandler(parser, refuseNotStandalone);
    XML_SetReparseDeferralEnabled(parser, XML_FALSE);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetCharacterDataHandler(parser, characterData);
    const bool parsed = XML_Parse(parser, static_cast<const char*>(bytes), static_cast<int>(size),
                                  XML_TRUE) == XML_STATUS_OK &&
                        !reading.failed;
    XML_ParserFree(parser);
    if (!parsed) {
        regions.clear();
    }
    return parsed;
}
