// The well-formedness check: every kind of broken file refused where it breaks, in expat's words;
// good files in every encoding and line end accepted; no entity expanded and nothing outside the
// bytes read; positions counted in the file's own characters, as an editor shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reload/xmlcheck.h"

namespace {

XmlCheck check(const std::string& bytes) {
    return checkXml(bytes.data(), bytes.size());
}

// UTF-8 text in UTF-16 with a byte-order mark; characters beyond the BMP as surrogate pairs.
std::string utf16(const std::string& utf8, bool littleEndian, bool byteOrderMark = true) {
    std::string out = !byteOrderMark ? "" : littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    const auto unit = [&](unsigned value) {
        const char high = static_cast<char>(value >> 8);
        const char low = static_cast<char>(value & 0xFF);
        out += littleEndian ? std::string{low, high} : std::string{high, low};
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        unsigned codePoint = length == 1 ? byte : byte & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            codePoint = (codePoint << 6) | (utf8[i + k] & 0x3F);
        }
        if (codePoint >= 0x10000) {
            unit(0xD800 + ((codePoint - 0x10000) >> 10));
            unit(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            unit(static_cast<unsigned>(codePoint));
        }
        i += length;
    }
    return out;
}

// The text with each LF replaced by `lineEnd`.
std::string withLineEnds(const std::string& text, const std::string& lineEnd) {
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? lineEnd : std::string(1, c);
    }
    return out;
}

struct Broken {
    const char* what;
    std::string bytes;
    unsigned line;
    unsigned column;
    const char* description;
};

void expectRefused(const Broken& c) {
    const XmlCheck result = check(c.bytes);
    EXPECT_FALSE(result.wellFormed);
    EXPECT_EQ(result.position.line, c.line);
    EXPECT_EQ(result.position.column, c.column);
    EXPECT_STREQ(result.description, c.description);
}

constexpr const char* mismatched = "mismatched tag";
constexpr const char* invalidToken = "not well-formed (invalid token)";
constexpr const char* junkAfter = "junk after document element";
constexpr const char* noElement = "no element found";

// One file of each kind of fault, where it breaks.
std::vector<Broken> brokenFiles() {
    return {
        {"unclosed tag", "<clouds>\n  <layer>\n</clouds>\n", 3, 3, mismatched},
        {"mismatched tag", "<a>\n  <b></c>\n</a>", 2, 8, mismatched},
        // Expat stops where a name runs into markup, or at the name before a blank.
        {"text before the root", "\n\n  oops<a/>", 3, 7, invalidToken},
        {"a tab and text before the root", "\tx\n<a/>", 1, 2, "syntax error"},
        {"text after the root", "<a/>\n x\n", 2, 2, junkAfter},
        {"a tab and text after the root", "<a/>\r\n\tx\r\n", 2, 2, junkAfter},
        {"second root", "<a/>\n<b/>", 2, 1, junkAfter},
        {"truncated in text", "<a>\n<b x=\"1\">te", 2, 12, noElement},
        {"truncated in attribute", "<a>\n<b x=\"1", 2, 1, "unclosed token"},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 1, 1, invalidToken},
        {"empty file", "", 1, 1, noElement},
        {"only blanks", "\n\n ", 3, 2, noElement},
        {"stray end tag", "<a/>\n</a>", 2, 2, invalidToken},
        {"unfinished comment", "<a>\n<!-- x \n</a>", 2, 1, "unclosed token"},
        {"bare less-than", "<a>\n 1 < 2\n</a>", 2, 5, invalidToken},
        {"CR LF line ends", "<a>\r\n<b>\r\n</a>\r\n", 3, 3, mismatched},
        {"CR line ends", "<a>\r<b>\r</a>\r", 3, 3, mismatched},
        {"bare ampersand", "<a>\n fish & chips</a>", 2, 8, invalidToken},
        {"undeclared entity", "<a>\n &nosuch;</a>", 2, 2, "undefined entity"},
        {"less-than in an attribute", "<a>\n<b x=\"1<2\"/></a>", 2, 8, invalidToken},
        {"duplicate attribute", "<a>\n<b x=\"1\" y=\"2\" x=\"3\"/></a>", 2, 16,
         "duplicate attribute"},
        {"declaration after a blank line", "\n<?xml version=\"1.0\"?>\n<a/>", 2, 1,
         "XML or text declaration not at start of entity"},
        {"declaration after the root", "<a/>\n<?xml version=\"1.0\"?>", 2, 1, junkAfter},
        {"DOCTYPE after the root", "<a/>\n<!DOCTYPE a>", 2, 1, junkAfter},
        {"CDATA after the root", "<a/>\n<![CDATA[x]]>", 2, 1, junkAfter},
        {"CDATA before the root", "<![CDATA[x]]>\n<a/>", 1, 1, "syntax error"},
        {"invalid UTF-8", "<a>\n caf\xC3(</a>", 2, 5, invalidToken},
        {"overlong UTF-8", "<a>\n \xC0\xAF</a>", 2, 2, invalidToken},
        {"UTF-8 of a surrogate", "<a>\n \xED\xA0\x80</a>", 2, 2, invalidToken},
        {"control character", "<a>\n x\x01y</a>", 2, 3, invalidToken},
        {"NUL byte in text", std::string("<a>\n x\0y</a>", 12), 2, 3, invalidToken},
        {"junk after a NUL byte", std::string("<a/>\n\0junk", 10), 2, 1, invalidToken},
        {"declaration naming another encoding", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
         1, 31, "encoding specified in XML declaration is incorrect"},
        {"declaration naming an encoding expat lacks",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9</a>", 1, 31, "unknown encoding"},
        {"UTF-32", std::string("\xFF\xFE\0\0<\0\0\0a\0\0\0/\0\0\0>\0\0\0", 20), 1, 1, invalidToken},
    };
}

TEST(XmlCheck, RefusesEachKindOfBrokenFileWhereItBreaks) {
    for (const Broken& c : brokenFiles()) {
        SCOPED_TRACE(c.what);
        expectRefused(c);
    }
}

// The game's reader takes a comment with "--" inside or "--->" at its end: well-formed, with the
// first hyphen that breaks XML's rule named, in every encoding, wherever such comments stand.
TEST(XmlCheck, TakesCommentsTheGameReadsAndNamesTheFirst) {
    struct Noted {
        const char* what;
        std::string text;
        unsigned line; // of the first hyphen that breaks the rule
        unsigned column;
    };
    const Noted cases[] = {
        {"double hyphen in a comment", "<a>\n<!-- a -- b --></a>", 2, 8},
        {"a comment opened with six hyphens", "<a>\n  <!------ x -->\n</a>", 2, 7},
        {"three hyphens at the end", "<!--- Big Blue Flare --->\n<a/>", 1, 22},
        {"only hyphens", "<a><!----->\n</a>", 1, 8},
        {"the first of several, across lines", "<a>\n<!--\n x -- y\n---></a><!-- -- -->", 3, 4},
        {"in a DOCTYPE's internal subset", "<!DOCTYPE a [\n<!ELEMENT a ANY>\n<!-- -- -->\n]>\n<a/>",
         3, 6},
        // Where such markup is no comment, nothing in it is taken for one: a hyphen blanked
        // there would break the name <b--c/>, or the text after it.
        {"after a CDATA section holding an opener", "<a><![CDATA[<!--]]><b--c/>--><!-- -- --></a>",
         1, 35},
        {"after a processing instruction holding one", "<a><?pi > <!-- ?><b--c/>--><!-- -- --></a>",
         1, 33},
        {"after a literal holding one",
         "<!DOCTYPE a [<!NOTATION n SYSTEM \"<!--\">]>\n<a><b--c/>--><!-- -- --></a>", 2, 19},
    };
    for (const Noted& c : cases) {
        for (const char* lineEnd : {"\n", "\r\n"}) {
            const std::string lines = withLineEnds(c.text, lineEnd);
            for (const std::string& bytes :
                 {lines, "\xEF\xBB\xBF" + lines, utf16(lines, true), utf16(lines, false)}) {
                SCOPED_TRACE(std::string(c.what) + ": " + testing::PrintToString(bytes));
                const XmlCheck result = check(bytes);
                EXPECT_TRUE(result.wellFormed) << result.description;
                EXPECT_EQ(result.commentHyphen.line, c.line);
                EXPECT_EQ(result.commentHyphen.column, c.column);
            }
        }
    }
    // Counted in the file's characters: in ISO-8859-1, a byte of a lead byte's value is one.
    const XmlCheck latin1 = check("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<a>\xE9\n"
                                  "\xE9\xE9 <!-- -- --></a>");
    EXPECT_TRUE(latin1.wellFormed);
    EXPECT_EQ(latin1.commentHyphen.line, 3u);
    EXPECT_EQ(latin1.commentHyphen.column, 9u);
    // Comments XML takes are no note, nor are files refused for another fault.
    for (const std::string& bytes :
         {std::string("<a><!----><!-- - --></a>"), std::string("<a><!-- a - b --></a>")}) {
        EXPECT_EQ(check(bytes).commentHyphen.line, 0u) << bytes;
    }
}

// Such a comment hides no fault: each kind of broken file, after one, is refused where it breaks
// (a line lower) in the same words. A comment that never ends is no comment.
TEST(XmlCheck, EveryOtherFaultAfterSuchACommentIsFoundWhereItStands) {
    for (const Broken& c : brokenFiles()) {
        // Files whose fault rests on what starts the file: a declaration, an encoding's marks.
        if (c.bytes.starts_with("<?xml") || c.bytes.starts_with("\xFF")) {
            continue;
        }
        SCOPED_TRACE(c.what);
        expectRefused(
            {c.what, "<!--- Big Blue Flare --->\n" + c.bytes, c.line + 1, c.column, c.description});
        EXPECT_EQ(check("<!--- Big Blue Flare --->\n" + c.bytes).commentHyphen.line, 0u);
    }
    const Broken cases[] = {
        {"a fault before such a comment", "<a>\n</b><!-- -- --></a>", 2, 3, mismatched},
        {"a form feed in the same comment", "<a><!-- -- \x0c -- --></a>", 1, 12, invalidToken},
        {"a comment that never ends", "<a>\n<!-- a -- b \n</a>", 2, 10, invalidToken},
        {"an entity declaration after it",
         "<!DOCTYPE a [\n<!-- -- -->\n<!ENTITY e \"x\">\n]>\n<a/>", 3, 12,
         "entity declarations are not allowed"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefused(c);
        expectRefused({c.what, utf16(c.bytes, true), c.line, c.column, c.description});
    }
}

TEST(XmlCheck, RefusesEntitiesItCannotCheckWithoutExpandingOrReadingThem) {
    // Ten levels of ten: 10^10 characters, were the last one expanded.
    std::string laughs = "<!DOCTYPE a [\n<!ENTITY e0 \"ha\">\n";
    for (int level = 1; level < 10; ++level) {
        laughs += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) {
            laughs += "&e" + std::to_string(level - 1) + ";";
        }
        laughs += "\">\n";
    }
    laughs += "]>\n<a>&e9;</a>";
    const Broken cases[] = {
        {"billion laughs", laughs, 2, 13, "entity declarations are not allowed"},
        {"internal entity", "<!DOCTYPE a [\n  <!ENTITY e \"x\">\n]>\n<a>&e;</a>", 2, 14,
         "entity declarations are not allowed"},
        {"external entity", "<!DOCTYPE a [\n<!ENTITY e SYSTEM \"/etc/passwd\">\n]>\n<a>&e;</a>", 2,
         32, "entity declarations are not allowed"},
        {"parameter entity", "<!DOCTYPE a [\n<!ENTITY % p \"<!ENTITY e 'x'>\">\n%p;\n]>\n<a/>", 2,
         14, "entity declarations are not allowed"},
        // Nothing declares p: the DTD would rest on a declaration the check never saw.
        {"undeclared parameter entity", "<!DOCTYPE a [\n %p;\n]>\n<a>&e;</a>", 2, 2,
         "document is not standalone"},
        {"external DTD", "<!DOCTYPE a SYSTEM \"a.dtd\">\n<a b=\"&e;\"/>", 1, 20,
         "document is not standalone"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefused(c);
    }
}

TEST(XmlCheck, AcceptsGoodFilesInEveryEncodingAndLineEnd) {
    const std::string text = "<!-- caf\xC3\xA9 -->\n<a x=\"\xC3\xA9\" y='&lt;&#x41;'>"
                             "<![CDATA[ < & ]]>&amp; \xE0\xA0\x80 \xF0\x9F\x98\x80 text\n"
                             "\t<b/></a>\n<!-- after --><?pi after?>\n";
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        const std::string lines = withLineEnds(text, lineEnd);
        const std::string cases[] = {
            lines,
            "\xEF\xBB\xBF" + lines,
            "<?xml version=\"1.0\"?>" + lines,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>" + lines,
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>" + lines,
            utf16(lines, true),
            utf16(lines, false),
            utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + lines, true),
            utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + lines, false),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a x=\"\xE9\">caf\xE9</a>",
            "<!DOCTYPE a>" + lines,
            "<!DOCTYPE a [\n<!ELEMENT a ANY>\n<!ATTLIST a x CDATA #IMPLIED>\n]>" + lines,
            "<a/>",
        };
        for (const std::string& bytes : cases) {
            SCOPED_TRACE(testing::PrintToString(bytes));
            const XmlCheck result = check(bytes);
            EXPECT_TRUE(result.wellFormed) << result.description;
            EXPECT_STREQ(result.description, "");
        }
    }
}

// The fault's line and column, in characters as an editor counts them, whatever the encoding, a
// byte-order mark and the line ends: a count in bytes or in UTF-16 units, a counted byte-order
// mark or a CR LF counted as two line ends would each show as a different position.
TEST(XmlCheck, PositionIsTheSameInEveryEncodingAndLineEnd) {
    struct Text {
        std::string text;
        unsigned line;
        unsigned column;
    };
    const Text texts[] = {
        // U+00E9 (two UTF-8 bytes), U+0800 (the first of three) and U+20AC before the fault on
        // its line and the line above.
        {"<a>\n<b>\xC3\xA9\xE0\xA0\x80\xE2\x82\xAC</b>\n<c>\xE0\xA0\x80\xC3\xA9</d>\n</a>", 3, 8},
        {"<a>\xE0\xA0\x80\xC3\xA9</b>", 1, 8},
        // U+1F600: four UTF-8 bytes, a surrogate pair in UTF-16; one character.
        {"<a>\n\t\xF0\x9F\x98\x80\xF0\x9F\x98\x80</b>\n</a>", 2, 6},
    };
    for (const Text& text : texts) {
        for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
            const std::string lines = withLineEnds(text.text, lineEnd);
            for (const std::string& bytes : {lines, "\xEF\xBB\xBF" + lines, utf16(lines, true),
                                             utf16(lines, false), utf16(lines, true, false)}) {
                SCOPED_TRACE(testing::PrintToString(bytes));
                expectRefused({"", bytes, text.line, text.column, mismatched});
            }
        }
    }
}

TEST(XmlCheck, RefusesALoneSurrogateInUtf16WhereItStands) {
    // The surrogate's place in the text; what follows it on the line is fine, so a check that
    // took the lone surrogate as a character would let the file through.
    const std::string before = "<a>\r\n <b>\xE0\xA0\x80\xF0\x9F\x98\x80</b>\r\n <c>";
    const std::string after = "x</c>\r\n</a>\r\n";
    struct Case {
        const char* what;
        unsigned surrogate;
        std::string follows;
        unsigned line;
        unsigned column;
        const char* description;
    };
    const Case cases[] = {
        {"high, then a character", 0xD800, after, 3, 5, invalidToken},
        {"high, then markup", 0xDBFF, "</c>\r\n</a>\r\n", 3, 5, invalidToken},
        {"high, at the end of the file", 0xD83D, "", 3, 5, invalidToken},
        {"low, on its own", 0xDC00, after, 3, 5, invalidToken},
    };
    for (const Case& c : cases) {
        for (const bool little : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (little ? " (LE)" : " (BE)"));
            const char high = static_cast<char>(c.surrogate >> 8);
            const char low = static_cast<char>(c.surrogate & 0xFF);
            const std::string bytes = utf16(before, little) +
                                      (little ? std::string{low, high} : std::string{high, low}) +
                                      utf16(c.follows, little, false);
            expectRefused({"", bytes, c.line, c.column, c.description});
        }
    }
    // A fault before the surrogate is the one reported.
    for (const bool little : {true, false}) {
        const std::string bytes =
            utf16("<a>\n<b></c>\n", little) +
            (little ? std::string("\x00\xD8", 2) : std::string("\xD8\x00", 2)) +
            utf16("x</a>", little, false);
        expectRefused({"", bytes, 2, 6, mismatched});
    }
}

TEST(XmlCheck, DataFileIsCheckedUpToTheSizeLimit) {
    std::string atLimit = "<a>";
    atLimit += std::string(fileSizeLimit - atLimit.size() - 4, ' ');
    atLimit += "</a>";
    ASSERT_EQ(atLimit.size(), fileSizeLimit);
    const DataFileCheck whole = checkDataFile(true, atLimit.data(), atLimit.size());
    EXPECT_EQ(whole.verdict, DataFileVerdict::ok);
    // Parsed, not waved through: broken at the limit is refused as broken.
    std::string brokenAtLimit = atLimit;
    brokenAtLimit[brokenAtLimit.size() - 2] = 'b';
    const DataFileCheck broken = checkDataFile(true, brokenAtLimit.data(), brokenAtLimit.size());
    EXPECT_EQ(broken.verdict, DataFileVerdict::notValidXml);
    EXPECT_STREQ(broken.xml.description, mismatched);
    const std::string over = atLimit + " ";
    const DataFileCheck tooLarge = checkDataFile(true, over.data(), over.size());
    EXPECT_EQ(tooLarge.verdict, DataFileVerdict::tooLarge);
    EXPECT_TRUE(tooLarge.xml.wellFormed);
    // A file that is not XML (the visual settings) passes unchecked at any size.
    const DataFileCheck settings = checkDataFile(false, over.data(), over.size());
    EXPECT_EQ(settings.verdict, DataFileVerdict::ok);
}

// Every cut of a document, in each encoding, and bytes of every value: a refusal or an answer,
// never a read outside the bytes (the sanitizers watch), and a position inside the text.
TEST(XmlCheck, AnyBytesGiveAnAnswerWithinTheText) {
    const std::string text = "<?xml version=\"1.0\"?>\n<a x=\"1\">\xC3\xA9<!-- c -->\r\n<b/>"
                             "<![CDATA[x]]>\xF0\x9F\x98\x80</a>\n";
    std::vector<std::string> inputs;
    for (const std::string& whole :
         {text, "\xEF\xBB\xBF" + text, utf16(text, true), utf16(text, false)}) {
        for (std::size_t size = 0; size <= whole.size(); ++size) {
            inputs.push_back(whole.substr(0, size));
        }
    }
    unsigned seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string junk(round % 64, '\0');
        for (char& c : junk) {
            seed = seed * 1103515245u + 12345u;
            c = "<>/=\"'?!-[]& \na\xC3\xFF\xFE\xD8\xDC\x00"[(seed >> 16) % 21];
        }
        // A third of them UTF-16 after a byte-order mark, lone surrogates and all.
        inputs.push_back(round % 3 == 0 ? "\xFF\xFE" + junk : junk);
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
    const std::string original = "<a>\n<b x='1'>text &amp; more</b>\n</a>";
    std::string bytes = original;
    EXPECT_TRUE(checkXml(bytes.data(), bytes.size()).wellFormed);
    EXPECT_EQ(bytes, original);
}

TEST(XmlCheck, LineAndColumnFromAnOffset) {
    struct Offset {
        std::string bytes;
        XmlEncoding encoding;
        std::size_t offset; // in the file's bytes
        unsigned line;
        unsigned column;
    };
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
        {"\xE0\xA0\x80x", XmlEncoding::utf8, 3, 1, 2},
        {"\xF0\x9F\x98\x80x", XmlEncoding::utf8, 4, 1, 2},
        {"\xEF\xBB\xBF"
         "ab",
         XmlEncoding::utf8, 4, 1, 2},
        {"\xE9x", XmlEncoding::latin1, 1, 1, 2},
        {std::string("\xFF\xFE"
                     "a\0\xE9\0"
                     "b\0",
                     8),
         XmlEncoding::utf16le, 6, 1, 3},
        {std::string("\xFE\xFF\0a\0\r\0\n\0b", 10), XmlEncoding::utf16be, 8, 2, 1},
        {std::string("=\xD8\0\xDEx\0", 6), XmlEncoding::utf16le, 4, 1, 2}, // a surrogate pair
        {std::string("\0\xD8x\0y\0", 6), XmlEncoding::utf16le, 4, 1, 3},   // a lone surrogate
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
