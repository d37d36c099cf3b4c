// The well-formedness check: every kind of broken file refused where it breaks, in the parser's
// words; good files in every encoding the parser reads accepted; positions counted in characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reload/xmlcheck.h"

namespace {

XmlCheck check(const std::string& bytes) {
    return checkXml(bytes.data(), bytes.size());
}

// UTF-8 text in UTF-16 with a byte-order mark; BMP characters only, which the cases use.
std::string utf16(const std::string& utf8, bool littleEndian) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        unsigned unit = byte;
        std::size_t length = 1;
        if (byte >= 0xE0) {
            unit = ((byte & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            length = 3;
        } else if (byte >= 0xC0) {
            unit = ((byte & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            length = 2;
        }
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += littleEndian ? std::string{low, high} : std::string{high, low};
        i += length;
    }
    return out;
}

struct Offset {
    std::string bytes;
    XmlEncoding encoding;
    std::size_t offset; // in bytes of the text decoded to UTF-8
    unsigned line;
    unsigned column;
};

struct Broken {
    const char* what;
    std::string bytes;
    unsigned line;
    unsigned column;
    const char* description;
};

TEST(XmlCheck, RefusesEachKindOfBrokenFileWhereItBreaks) {
    const Broken cases[] = {
        {"unclosed tag", "<clouds>\n  <layer>\n</clouds>\n", 3, 3, "Start-end tags mismatch"},
        {"mismatched tag", "<a>\n  <b></c>\n</a>", 2, 8, "Start-end tags mismatch"},
        {"text before the root", "\n\n  oops<a/>", 3, 3, "Text outside the root element"},
        {"text after the root", "<a/>\n x\n", 2, 2, "Text outside the root element"},
        {"second root", "<a/>\n<b/>", 2, 1, "More than one root element"},
        {"truncated in text", "<a>\n<b x=\"1\">te", 2, 11, "Start-end tags mismatch"},
        {"truncated in attribute", "<a>\n<b x=\"1", 2, 7, "Error parsing element attribute"},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 1, 1,
         "Text outside the root element"},
        {"empty file", "", 1, 1, "No document element found"},
        {"only blanks", "\n\n ", 3, 2, "No document element found"},
        {"stray end tag", "<a/>\n</a>", 2, 3, "Start-end tags mismatch"},
        // The parser looks for the comment's end up to the end of the file.
        {"unfinished comment", "<a>\n<!-- x \n</a>", 3, 4, "Error parsing comment"},
        {"bare less-than", "<a>\n 1 < 2\n</a>", 2, 5, "Could not determine tag type"},
        {"CR LF line ends", "<a>\r\n<b>\r\n</a>\r\n", 3, 3, "Start-end tags mismatch"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        const XmlCheck result = check(c.bytes);
        EXPECT_FALSE(result.wellFormed);
        EXPECT_EQ(result.position.line, c.line);
        EXPECT_EQ(result.position.column, c.column);
        EXPECT_STREQ(result.description, c.description);
    }
}

TEST(XmlCheck, AcceptsGoodFilesInEveryEncodingTheParserReads) {
    const std::string text = "<?xml version=\"1.0\"?>\n<!-- caf\xC3\xA9 -->\n<a x=\"\xC3\xA9\">"
                             "<![CDATA[ < ]]>&amp; text</a>\n<!-- after -->\n";
    const std::string cases[] = {
        text, "\xEF\xBB\xBF" + text, utf16(text, true), utf16(text, false), "<a/>",
    };
    for (const std::string& bytes : cases) {
        const XmlCheck result = check(bytes);
        EXPECT_TRUE(result.wellFormed) << result.description;
        EXPECT_STREQ(result.description, "");
    }
}

TEST(XmlCheck, PositionIsTheSameInEveryEncoding) {
    // Characters of two and three UTF-8 bytes before the fault, on its line and the line above,
    // so a count in bytes or a counted byte-order mark shows as a different column.
    const Offset texts[] = {
        {"<a>\n<b>\xC3\xA9\xE2\x82\xAC</b>\n<c>\xC3\xA9\xC3\xA9</d>\n</a>", XmlEncoding::utf8, 0, 3,
         8},
        {"<a>\xE2\x82\xAC\xC3\xA9</b>", XmlEncoding::utf8, 0, 1, 8},
    };
    for (const Offset& text : texts) {
        for (const std::string& bytes : {text.bytes, "\xEF\xBB\xBF" + text.bytes,
                                         utf16(text.bytes, true), utf16(text.bytes, false)}) {
            SCOPED_TRACE(testing::PrintToString(bytes));
            const XmlCheck result = check(bytes);
            EXPECT_FALSE(result.wellFormed);
            EXPECT_EQ(result.position.line, text.line);
            EXPECT_EQ(result.position.column, text.column);
            EXPECT_STREQ(result.description, "Start-end tags mismatch");
        }
    }
}

// Every cut of a document, in each encoding, and bytes of every value: a refusal or an answer,
// never a read outside the bytes (the sanitizers watch), and a position inside the text.
TEST(XmlCheck, AnyBytesGiveAnAnswerWithinTheText) {
    const std::string text = "<?xml version=\"1.0\"?>\n<a x=\"1\">\xC3\xA9<!-- c -->\r\n<b/>"
                             "<![CDATA[x]]></a>\n";
    std::vector<std::string> inputs;
    for (const std::string& whole :
         {text, "\xEF\xBB\xBF" + text, utf16(text, true), utf16(text, false)}) {
        for (std::size_t size = 0; size <= whole.size(); ++size) {
            inputs.push_back(whole.substr(0, size));
        }
    }
    unsigned seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string junk(round % 64, '\0');
        for (char& c : junk) {
            seed = seed * 1103515245u + 12345u;
            c = "<>/=\"'?!-[] \na\xC3\xFF\xFE\x00"[(seed >> 16) % 17];
        }
        inputs.push_back(junk);
    }
    for (const std::string& input : inputs) {
        // A copy of exactly the input's size, so a read past its end is one the sanitizer sees.
        const std::vector<char> bytes(input.begin(), input.end());
        const XmlCheck result = checkXml(bytes.data(), bytes.size());
        if (result.wellFormed) {
            continue;
        }
        const std::size_t lines = 1 + std::count(input.begin(), input.end(), '\n') +
                                  std::count(input.begin(), input.end(), '\r');
        EXPECT_GE(result.position.line, 1u);
        EXPECT_LE(result.position.line, lines) << testing::PrintToString(input);
        EXPECT_GE(result.position.column, 1u);
        EXPECT_LE(result.position.column, input.size() + 1) << testing::PrintToString(input);
        EXPECT_STRNE(result.description, "");
    }
}

TEST(XmlCheck, LeavesTheBytesAlone) {
    const std::string original = "<a>\n<b x='1'>text</b>\n</a>";
    std::string bytes = original;
    EXPECT_TRUE(checkXml(bytes.data(), bytes.size()).wellFormed);
    EXPECT_EQ(bytes, original);
}

TEST(XmlCheck, LineAndColumnFromAnOffset) {
    const Offset cases[] = {
        {"abc", XmlEncoding::utf8, 0, 1, 1},
        {"abc", XmlEncoding::utf8, 2, 1, 3},
        {"abc", XmlEncoding::utf8, 3, 1, 4},
        {"abc", XmlEncoding::utf8, 99, 1, 4},
        {"a\nb", XmlEncoding::utf8, 2, 2, 1},
        {"a\r\nb", XmlEncoding::utf8, 3, 2, 1},
        {"a\rb", XmlEncoding::utf8, 2, 2, 1},
        {"a\n\nb", XmlEncoding::utf8, 3, 3, 1},
        {"\tx", XmlEncoding::utf8, 1, 1, 2},
        {"\xC3\xA9x", XmlEncoding::utf8, 2, 1, 2},
        {"\xF0\x9F\x98\x80x", XmlEncoding::utf8, 4, 1, 2},
        {"\xEF\xBB\xBF"
         "ab",
         XmlEncoding::utf8, 4, 1, 2},
        {"\xE9x", XmlEncoding::latin1, 2, 1, 2},
        {std::string("\xFF\xFE"
                     "a\0\xE9\0"
                     "b\0",
                     8),
         XmlEncoding::utf16le, 6, 1, 3},
        {std::string("\xFE\xFF\0a\0\n\0b", 8), XmlEncoding::utf16be, 5, 2, 1},
        {std::string("=\xD8\0\xDEx\0", 6), XmlEncoding::utf16le, 4, 1, 2}, // a surrogate pair
        {std::string("x\0\0\0\n\0\0\0y\0\0\0", 12), XmlEncoding::utf32le, 2, 2, 1},
    };
    for (const Offset& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes) + " at " + std::to_string(c.offset));
        const TextPosition position =
            textPositionOf(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(),
                           c.encoding, c.offset);
        EXPECT_EQ(position.line, c.line);
        EXPECT_EQ(position.column, c.column);
    }
}

} // namespace
