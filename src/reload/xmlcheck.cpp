#include "reload/xmlcheck.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "reload/shapes.h"
#include "reload/xmlcomments.h"

namespace {

struct Detected {
    XmlEncoding encoding;
    std::size_t byteOrderMark; // its size in bytes, 0 without one
};

// The encoding as expat's first look at a document tells it: a byte-order mark, or a zero in the
// first two bytes, means UTF-16. Anything else is read as UTF-8, or as the declaration says, and
// is counted byte by byte (UTF-8 sequences as one) by expat itself.
Detected detectEncoding(const unsigned char* bytes, std::size_t size) {
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        return {XmlEncoding::utf8, 3};
    }
    if (size >= 2) {
        if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
            return {XmlEncoding::utf16be, 2};
        }
        if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
            return {XmlEncoding::utf16le, 2};
        }
        if (bytes[0] == 0) {
            return {XmlEncoding::utf16be, 0};
        }
        if (bytes[1] == 0) {
            return {XmlEncoding::utf16le, 0};
        }
    }
    return {XmlEncoding::utf8, 0};
}

unsigned utf16Unit(const unsigned char* at, XmlEncoding encoding) {
    return encoding == XmlEncoding::utf16le ? static_cast<unsigned>(at[0] | (at[1] << 8))
                                            : static_cast<unsigned>((at[0] << 8) | at[1]);
}

// The byte offset of the first surrogate without its partner, or `size` when there is none.
// Expat refuses a lone low surrogate, but takes a high one with whatever unit follows it.
std::size_t firstUnpairedSurrogate(const unsigned char* bytes, std::size_t size,
                                   XmlEncoding encoding) {
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        const unsigned unit = utf16Unit(bytes + at, encoding);
        if (unit < 0xD800 || unit >= 0xE000) {
            continue;
        }
        if (unit >= 0xDC00 || at + 3 >= size) {
            return at;
        }
        const unsigned next = utf16Unit(bytes + at + 2, encoding);
        if (next < 0xDC00 || next >= 0xE000) {
            return at;
        }
        at += 2;
    }
    return size;
}

struct Parse {
    XML_Parser parser;
    const char* refusal; // the words of a refusal a handler made, or null
    // Gathering the shape, when asked for; dropped (and the shape left empty) should memory for
    // it run out, which must not stop the check or throw through the parser.
    ShapeGatherer* shape;
    bool shapeLost;
    bool latin1; // the declaration names ISO-8859-1: one byte is one character
};

template <typename Gather> void gather(void* user, Gather&& step) {
    auto* parse = static_cast<Parse*>(user);
    if (parse->shape == nullptr) {
        return;
    }
    try {
        step(*parse->shape);
    } catch (...) {
        parse->shape = nullptr;
        parse->shapeLost = true;
    }
}

// Each start tag at its byte offset; lines come from the offsets once the parse is done.
void XMLCALL shapeStart(void* user, const XML_Char* name, const XML_Char**) {
    // In 64 bits: XML_Index is a long, 32 bits on Windows.
    const long long offset = XML_GetCurrentByteIndex(static_cast<Parse*>(user)->parser);
    const auto position = static_cast<std::uint32_t>(
        std::clamp<long long>(offset, 0, std::numeric_limits<std::uint32_t>::max()));
    gather(user, [&](ShapeGatherer& shape) { shape.start(name, position); });
}

void XMLCALL shapeEnd(void* user, const XML_Char*) {
    gather(user, [](ShapeGatherer& shape) { shape.end(); });
}

void XMLCALL shapeText(void* user, const XML_Char* text, int length) {
    gather(user, [&](ShapeGatherer& shape) { shape.text(text, static_cast<std::size_t>(length)); });
}

void refuseFrom(void* user, const char* words) {
    auto* parse = static_cast<Parse*>(user);
    if (parse->refusal == nullptr) {
        parse->refusal = words;
        XML_StopParser(parse->parser, XML_FALSE);
    }
}

// Expat takes an encoding's name in any case.
void XMLCALL noteDeclaration(void* user, const XML_Char*, const XML_Char* encoding, int) {
    constexpr std::string_view latin1 = "iso-8859-1";
    const std::string_view name = encoding != nullptr ? encoding : "";
    static_cast<Parse*>(user)->latin1 =
        name.size() == latin1.size() &&
        std::equal(name.begin(), name.end(), latin1.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// An entity declared in the document could expand without limit, or name a file to read: the
// check refuses the declaration itself, so that no expansion is left to guard against.
void XMLCALL refuseEntityDeclaration(void* user, const XML_Char*, int, const XML_Char*, int,
                                     const XML_Char*, const XML_Char*, const XML_Char*,
                                     const XML_Char*) {
    refuseFrom(user, "entity declarations are not allowed");
}

// An external DTD or a parameter entity reference: declarations the check does not read. Only
// in such a document would expat pass over a reference to an entity nothing declares.
int XMLCALL refuseNotStandalone(void*) {
    return XML_STATUS_ERROR;
}

// The line each element starts on, from the byte offsets the shape holds in its place, counted as
// editors count them (LF, CR LF or CR ends a line) in one pass over the bytes. A line end is one
// byte in every 8-bit encoding the check reads (UTF-8 never uses those bytes within a character);
// in UTF-16 it is one unit.
void linesFromOffsets(XmlShape& shape, const unsigned char* bytes, std::size_t size,
                      XmlEncoding encoding) {
    const bool wide = encoding == XmlEncoding::utf16le || encoding == XmlEncoding::utf16be;
    std::size_t at = 0;
    std::uint32_t line = 1;
    bool afterCarriageReturn = false;
    for (ShapeElement& element : shape.elements) {
        const std::size_t offset = std::min<std::size_t>(element.line, size);
        if (!wide) {
            // From one line end to the next at memchr's pace: the lines of data files are long.
            while (at < offset) {
                const void* found = std::memchr(bytes + at, '\n', offset - at);
                const std::size_t stop =
                    found == nullptr ? offset : static_cast<const unsigned char*>(found) - bytes;
                // Lone CRs on the way, each a line end; a CR just before the LF is its partner.
                for (const unsigned char* cr = bytes + at;
                     (cr = static_cast<const unsigned char*>(
                          std::memchr(cr, '\r', stop - (cr - bytes)))) != nullptr;
                     ++cr) {
                    line += cr + 1 != bytes + stop || found == nullptr ? 1 : 0;
                }
                if (found != nullptr) {
                    ++line;
                    at = stop + 1;
                } else {
                    at = offset;
                }
            }
        } else {
            for (; at + 1 < offset; at += 2) {
                const unsigned unit = utf16Unit(bytes + at, encoding);
                if (unit == '\n') {
                    line += afterCarriageReturn ? 0 : 1;
                } else if (unit == '\r') {
                    ++line;
                }
                afterCarriageReturn = unit == '\r';
            }
        }
        element.line = line;
    }
}

// Feeds `size` bytes to the parser, in pieces of the length its interface takes.
bool feed(XML_Parser parser, const unsigned char* bytes, std::size_t size, bool final) {
    constexpr std::size_t piece = std::size_t{1} << 30;
    static_assert(piece <= INT_MAX);
    do {
        const std::size_t now = std::min(size, piece);
        size -= now;
        if (XML_Parse(parser, reinterpret_cast<const char*>(bytes), static_cast<int>(now),
                      final && size == 0) != XML_STATUS_OK) {
            return false;
        }
        bytes += now;
    } while (size > 0);
    return true;
}

// Hands the parser `parse`, for its handlers: the declared encoding noted, entities refused, and
// the shape's handlers when it gathers one.
void setUpParser(XML_Parser parser, Parse& parse) {
    XML_SetUserData(parser, &parse);
    XML_SetXmlDeclHandler(parser, noteDeclaration);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetEntityDeclHandler(parser, refuseEntityDeclaration);
    XML_SetNotStandaloneHandler(parser, refuseNotStandalone);
    // A second guard, should an expansion ever get past the handlers: expat's own limit on
    // output per input byte, in force from the first few kilobytes on.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, 2.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, 64u << 10);
    // The whole document is at hand: no waiting for more of a token that is cut off.
    XML_SetReparseDeferralEnabled(parser, XML_FALSE);
    if (parse.shape != nullptr) {
        // Start and end tags build the paths, character data the texts; expat hands names and
        // text over as UTF-8 whatever the document's encoding.
        XML_SetElementHandler(parser, shapeStart, shapeEnd);
        XML_SetCharacterDataHandler(parser, shapeText);
    }
}

} // namespace

TextPosition textPositionOf(const unsigned char* bytes, std::size_t size, XmlEncoding encoding,
                            std::size_t offset) {
    TextPosition position{1, 1};
    const Detected detected = detectEncoding(bytes, size);
    std::size_t at = encoding == detected.encoding ? detected.byteOrderMark : 0;
    const std::size_t end = std::min(size, offset);
    bool afterCarriageReturn = false;
    while (at < end) {
        unsigned long codePoint = bytes[at];
        std::size_t length = 1;
        if (encoding == XmlEncoding::utf16le || encoding == XmlEncoding::utf16be) {
            length = 2;
            codePoint = at + 1 < size ? utf16Unit(bytes + at, encoding) : 0;
            if (codePoint >= 0xD800 && codePoint < 0xDC00 && at + 3 < size) {
                const unsigned next = utf16Unit(bytes + at + 2, encoding);
                length = next >= 0xDC00 && next < 0xE000 ? 4 : 2;
            }
        } else if (encoding == XmlEncoding::utf8) {
            // Only the count of characters matters here: a lead byte says how many follow.
            length = codePoint >= 0xF0 ? 4 : codePoint >= 0xE0 ? 3 : codePoint >= 0xC0 ? 2 : 1;
        }
        at += length;
        if (codePoint == '\n') {
            if (!afterCarriageReturn) {
                ++position.line;
            }
            position.column = 1;
        } else if (codePoint == '\r') {
            ++position.line;
            position.column = 1;
        } else {
            ++position.column;
        }
        afterCarriageReturn = codePoint == '\r';
    }
    return position;
}

namespace {

// Expat's verdict on the bytes as they are, with the shape gathered when asked for, and the
// encoding their characters are counted in.
XmlCheck judge(const unsigned char* data, std::size_t size, const Detected& detected,
               XmlShape* shape, XmlEncoding* counted = nullptr) {
    if (shape != nullptr) {
        *shape = XmlShape{};
    }
    const XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        return {false, {1, 1}, XML_ErrorString(XML_ERROR_NO_MEMORY)};
    }
    std::optional<ShapeGatherer> gatherer;
    if (shape != nullptr) {
        gatherer.emplace(*shape);
    }
    Parse parse{parser, nullptr, gatherer ? &*gatherer : nullptr, false, false};
    setUpParser(parser, parse);

    const std::size_t unpaired = detected.encoding == XmlEncoding::utf8
                                     ? size
                                     : firstUnpairedSurrogate(data, size, detected.encoding);
    // Up to a lone surrogate, expat judges what comes before it; the surrogate is the fault if
    // nothing before it is.
    XmlCheck result{true, {0, 0}, ""};
    if (!feed(parser, data, unpaired, unpaired == size)) {
        result.wellFormed = false;
        result.description =
            parse.refusal != nullptr ? parse.refusal : XML_ErrorString(XML_GetErrorCode(parser));
        result.position = {static_cast<unsigned>(XML_GetCurrentLineNumber(parser)),
                           static_cast<unsigned>(XML_GetCurrentColumnNumber(parser)) + 1};
        // Expat counts a byte-order mark as a character of the first line; an editor shows none.
        if (detected.byteOrderMark > 0 && result.position.line == 1 && result.position.column > 1) {
            --result.position.column;
        }
    } else if (unpaired < size) {
        result = {false, textPositionOf(data, size, detected.encoding, unpaired),
                  XML_ErrorString(XML_ERROR_INVALID_TOKEN)};
    }
    XML_ParserFree(parser);
    if (counted != nullptr) {
        *counted = parse.latin1 ? XmlEncoding::latin1 : detected.encoding;
    }
    if (shape != nullptr) {
        if (result.wellFormed && !parse.shapeLost) {
            gather(&parse, [](ShapeGatherer& gathering) { gathering.finish(); });
            linesFromOffsets(*shape, data, size, detected.encoding);
        }
        if (!result.wellFormed || parse.shapeLost) {
            *shape = XmlShape{};
        }
    }
    return result;
}

} // namespace

XmlCheck checkXml(const void* bytes, std::size_t size, XmlShape* shape) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    const Detected detected = detectEncoding(data, size);
    const XmlCheck strict = judge(data, size, detected, shape);
    // Expat refuses every comment the game reads, so only a refused document can hold one.
    if (strict.wellFormed) {
        return strict;
    }
    try {
        const std::vector<std::size_t> hyphens =
            commentHyphens(data, size, detected.encoding, detected.byteOrderMark);
        if (hyphens.empty()) {
            return strict;
        }
        std::vector<unsigned char> scratch(data, data + size);
        blankCommentHyphens(scratch.data(), detected.encoding, hyphens);
        XmlEncoding counted = detected.encoding;
        XmlCheck result = judge(scratch.data(), size, detected, shape, &counted);
        if (result.wellFormed) {
            result.commentHyphen = textPositionOf(data, size, counted, hyphens[0]);
        }
        return result;
    } catch (const std::bad_alloc&) {
        // No room for the scratch copy: the strict verdict stands, and its shape, left empty.
        if (shape != nullptr) {
            *shape = XmlShape{};
        }
        return strict;
    }
}

DataFileCheck checkDataFile(bool xmlChecked, const void* bytes, std::size_t size, XmlShape* shape) {
    if (shape != nullptr) {
        *shape = XmlShape{};
    }
    constexpr XmlCheck unparsed{true, {0, 0}, ""};
    if (!xmlChecked) {
        return {DataFileVerdict::ok, unparsed};
    }
    if (size > fileSizeLimit) {
        return {DataFileVerdict::tooLarge, unparsed};
    }
    const XmlCheck check = checkXml(bytes, size, shape);
    return {check.wellFormed ? DataFileVerdict::ok : DataFileVerdict::notValidXml, check};
}
