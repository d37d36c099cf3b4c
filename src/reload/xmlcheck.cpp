#include "reload/xmlcheck.h"

#include <pugixml.hpp>

namespace {

XmlEncoding encodingOf(pugi::xml_encoding encoding) {
    switch (encoding) {
    case pugi::encoding_utf16_le:
        return XmlEncoding::utf16le;
    case pugi::encoding_utf16_be:
        return XmlEncoding::utf16be;
    case pugi::encoding_utf32_le:
        return XmlEncoding::utf32le;
    case pugi::encoding_utf32_be:
        return XmlEncoding::utf32be;
    case pugi::encoding_latin1:
        return XmlEncoding::latin1;
    default:
        return XmlEncoding::utf8;
    }
}

unsigned utf8Length(unsigned long codePoint) {
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

struct Character {
    std::size_t size;    // in the file's bytes
    std::size_t decoded; // in bytes of the parser's UTF-8 text
    unsigned long codePoint;
};

// Reads the character at `at` as the parser's converter sees it.
Character readCharacter(const unsigned char* at, std::size_t left, XmlEncoding encoding) {
    switch (encoding) {
    case XmlEncoding::utf8: {
        // The parser reads UTF-8 as it is, so its offsets are byte offsets; continuation bytes
        // are not validated, as only the count of characters matters here.
        const std::size_t length = at[0] >= 0xF0 ? 4 : at[0] >= 0xE0 ? 3 : at[0] >= 0xC0 ? 2 : 1;
        const std::size_t size = length <= left ? length : left;
        const bool byteOrderMark = size == 3 && at[0] == 0xEF && at[1] == 0xBB && at[2] == 0xBF;
        return {size, size, length == 1 ? at[0] : byteOrderMark ? 0xFEFFul : 0x80ul};
    }
    case XmlEncoding::latin1:
        return {1, utf8Length(at[0]), at[0]};
    case XmlEncoding::utf16le:
    case XmlEncoding::utf16be: {
        if (left < 2) {
            return {left, 0, 0};
        }
        const bool little = encoding == XmlEncoding::utf16le;
        const auto unit = [&](std::size_t i) {
            return little ? static_cast<unsigned>(at[i] | (at[i + 1] << 8))
                          : static_cast<unsigned>((at[i] << 8) | at[i + 1]);
        };
        const unsigned first = unit(0);
        if (first < 0xD800 || first >= 0xE000) {
            return {2, utf8Length(first), first};
        }
        if (first < 0xDC00 && left >= 4) {
            const unsigned second = unit(2);
            if (second >= 0xDC00 && second < 0xE000) {
                return {4, 4, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00)};
            }
        }
        // The converter drops an unpaired surrogate.
        return {2, 0, 0xFFFD};
    }
    case XmlEncoding::utf32le:
    case XmlEncoding::utf32be: {
        if (left < 4) {
            return {left, 0, 0};
        }
        const unsigned long b0 = at[0], b1 = at[1], b2 = at[2], b3 = at[3];
        const unsigned long codePoint = encoding == XmlEncoding::utf32le
                                            ? b0 | (b1 << 8) | (b2 << 16) | (b3 << 24)
                                            : (b0 << 24) | (b1 << 16) | (b2 << 8) | b3;
        return {4, codePoint > 0x10FFFF ? 0 : utf8Length(codePoint), codePoint};
    }
    }
    return {1, 1, at[0]};
}

TextPosition positionAfterBlanks(const unsigned char* bytes, std::size_t size, XmlEncoding encoding,
                                 std::size_t offset, const char* text) {
    // The parser keeps a text node's leading blanks; the position names its first visible
    // character, which is what the user has to remove.
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') {
        ++text;
        ++offset;
    }
    return textPositionOf(bytes, size, encoding, offset);
}

} // namespace

TextPosition textPositionOf(const unsigned char* bytes, std::size_t size, XmlEncoding encoding,
                            std::size_t offset) {
    TextPosition position{1, 1};
    std::size_t decoded = 0;
    bool afterCarriageReturn = false;
    for (std::size_t at = 0; at < size && decoded < offset;) {
        const Character character = readCharacter(bytes + at, size - at, encoding);
        const bool byteOrderMark = at == 0 && character.codePoint == 0xFEFF;
        at += character.size;
        decoded += character.decoded;
        if (character.codePoint == '\n') {
            if (!afterCarriageReturn) {
                ++position.line;
            }
            position.column = 1;
        } else if (character.codePoint == '\r') {
            ++position.line;
            position.column = 1;
        } else if (!byteOrderMark && character.decoded > 0) {
            // An editor shows neither the byte-order mark nor what the converter dropped.
            ++position.column;
        }
        afterCarriageReturn = character.codePoint == '\r';
    }
    return position;
}

XmlCheck checkXml(const void* bytes, std::size_t size) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    pugi::xml_document document;
    // The fast path: no entity, end-of-line or whitespace processing, nothing kept but elements
    // and text. As a fragment, text outside the root is kept too, so it can be refused here.
    const pugi::xml_parse_result result =
        document.load_buffer(bytes, size, pugi::parse_minimal | pugi::parse_fragment);
    const XmlEncoding encoding = encodingOf(result.encoding);
    if (!result) {
        return {false,
                textPositionOf(data, size, encoding, static_cast<std::size_t>(result.offset)),
                result.description()};
    }
    bool rootSeen = false;
    for (const pugi::xml_node node : document.children()) {
        const auto offset = static_cast<std::size_t>(node.offset_debug());
        if (node.type() == pugi::node_pcdata) {
            return {false, positionAfterBlanks(data, size, encoding, offset, node.value()),
                    "Text outside the root element"};
        }
        if (node.type() == pugi::node_element) {
            if (rootSeen) {
                // The node's offset is that of its name; the position names its "<".
                return {false, textPositionOf(data, size, encoding, offset - 1),
                        "More than one root element"};
            }
            rootSeen = true;
        }
    }
    if (!rootSeen) {
        pugi::xml_parse_result none;
        none.status = pugi::status_no_document_element;
        return {false, textPositionOf(data, size, encoding, static_cast<std::size_t>(-1)),
                none.description()};
    }
    return {true, {0, 0}, ""};
}

DataFileCheck checkDataFile(bool xmlChecked, const void* bytes, std::size_t size) {
    constexpr XmlCheck unparsed{true, {0, 0}, ""};
    if (!xmlChecked) {
        return {DataFileVerdict::ok, unparsed};
    }
    if (size > fileSizeLimit) {
        return {DataFileVerdict::tooLarge, unparsed};
    }
    const XmlCheck check = checkXml(bytes, size);
    return {check.wellFormed ? DataFileVerdict::ok : DataFileVerdict::notValidXml, check};
}
