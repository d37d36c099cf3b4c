// Shapes: what the XML check's parse gathers of a document (paths with places among same-named
// siblings, lines in any line end and encoding, what each element's text is), and the
// differences of a later version from its reference, as the notes tell them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reload/shapes.h"
#include "reload/xmlcheck.h"

namespace {

XmlShape shapeOf(const std::string& bytes) {
    XmlShape shape;
    const XmlCheck check = checkXml(bytes.data(), bytes.size(), &shape);
    EXPECT_TRUE(check.wellFormed) << bytes << ": " << check.description;
    return shape;
}

// Each element as "path line kind tokens word".
std::vector<std::string> described(const XmlShape& shape) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < shape.elements.size(); ++i) {
        const ShapeElement& e = shape.elements[i];
        const char* kind = e.text == ShapeText::none      ? "none"
                           : e.text == ShapeText::numbers ? "numbers"
                                                          : "other";
        std::string line = shapePath(shape, i) + " " + std::to_string(e.line) + " " + kind;
        // In pieces: GCC 12 warns wrongly of overlap on " " + a temporary here.
        if (e.tokens > 0) {
            line += ' ';
            line += std::to_string(e.tokens);
        }
        if (!e.word.empty()) {
            line += ' ';
            line += e.word;
        }
        out.push_back(line);
    }
    return out;
}

struct Gathered {
    const char* what;
    std::string bytes;
    std::vector<std::string> elements;
};

TEST(Shapes, GatheredByTheChecksParse) {
    const std::vector<Gathered> cases = {
        {"regions, each with its place; a name once in its parent has none",
         "<timecycle>\n <region>\n  <sky>1 2 3</sky>\n  <sun>4</sun>\n </region>\n"
         " <region>\n  <sky>5 6 7</sky>\n </region>\n <cycle/>\n</timecycle>\n",
         {"timecycle 1 none", "timecycle/region[1] 2 none", "timecycle/region[1]/sky 3 numbers 3",
          "timecycle/region[1]/sun 4 numbers 1 4", "timecycle/region[2] 6 none",
          "timecycle/region[2]/sky 7 numbers 3", "timecycle/cycle 9 none"}},
        {"places are counted per parent, whatever lies between",
         "<r><a><a/><a/></a><b/><a/></r>",
         {"r 1 none", "r/a[1] 1 none", "r/a[1]/a[1] 1 none", "r/a[1]/a[2] 1 none", "r/b 1 none",
          "r/a[2] 1 none"}},
        {"numbers as the game writes them, split by any blanks",
         "<v>\r\n\t-1.5 +2 .25 3. 1e5 -2.5E-3 0.000000\r\n</v>",
         {"v 1 numbers 7"}},
        {"a sign before a fraction alone, an exponent's own sign, a point last or first",
         "<v>-.5 +1e-3 1. .5</v>",
         {"v 1 numbers 4"}},
        {"what is not a number",
         "<r><a>1.0.5</a><b>1e</b><c>-</c><d>0x10</d><e>1,5</e></r>",
         {"r 1 none", "r/a 1 other 1 1.0.5", "r/b 1 other 1 1e", "r/c 1 other 1 -",
          "r/d 1 other 1 0x10", "r/e 1 other 1 1,5"}},
        {"a list with a word keeps the first word; several words keep the first",
         "<r><a>1 2 x 3 y</a><b>on off</b></r>",
         {"r 1 none", "r/a 1 other 5 x", "r/b 1 other 2 on"}},
        {"only the element's own text: a child splits it, references and CDATA belong to it",
         "<r>1<c>9 9</c>2<d>3&#32;4</d><e><![CDATA[5 6]]></e><f>1&#46;5</f></r>",
         {"r 1 numbers 2", "r/c 1 numbers 2", "r/d 1 numbers 2", "r/e 1 numbers 2",
          "r/f 1 numbers 1 1.5"}},
        {"a long word is cut",
         "<a>" + std::string(40, 'w') + "</a>",
         {"a 1 other 1 " + std::string(shapeWordLimit, 'w')}},
        {"CR LF and CR-only lines count as editors count them",
         "<?xml version=\"1.0\"?>\r\n<r>\r\n\r\n<a>1</a>\r<b>2</b>\r\n</r>\r\n",
         {"r 2 none", "r/a 4 numbers 1 1", "r/b 5 numbers 1 2"}},
    };
    for (const Gathered& c : cases) {
        EXPECT_EQ(described(shapeOf(c.bytes)), c.elements) << c.what;
    }
}

TEST(Shapes, UTF16IsGatheredAsUTF8) {
    // "<é>1 2</é>" with a line before it, little-endian with its mark.
    const std::string text = "\n<\xC3\xA9>1 2</\xC3\xA9>";
    std::string utf16 = "\xFF\xFE";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xC3) {
            utf16 += std::string{'\xE9', '\0'};
            ++i;
        } else {
            utf16 += std::string{text[i], '\0'};
        }
    }
    EXPECT_EQ(described(shapeOf(utf16)), std::vector<std::string>{"\xC3\xA9 2 numbers 2"});
}

// Lines come from byte offsets counted after the parse: held against the count the test makes
// as it writes, over long and short lines ending in LF, CR LF or CR (lone CRs just before a tag
// and inside text too), in UTF-8 with its mark and in UTF-16 both ways.
TEST(Shapes, LinesInEveryLineEndAndEncoding) {
    std::string text = "<r>";
    std::vector<std::string> expected = {"r 1"};
    unsigned line = 1;
    unsigned seed = 12345;
    const char* const ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int breaks = static_cast<int>((seed >> 8) % 3);
        for (int b = 0; b < breaks; ++b) {
            const char* end = ends[(seed >> (12 + 2 * b)) % 3];
            // An LF after a CR would join it as one CR LF: a CR LF of its own then.
            text += text.back() == '\r' && *end == '\n' ? "\r\n" : end;
            ++line;
        }
        // Some elements carry long text, with line ends of their own inside.
        const bool longText = (seed >> 20) % 4 == 0;
        text += "<e>" + std::string(longText ? 300 : 1, '7');
        if (longText) {
            text += "\r 1\r\n2";
        }
        text += "</e>";
        expected.push_back("r/e[" + std::to_string(i + 1) + "] " + std::to_string(line));
        line += longText ? 2 : 0;
    }
    text += "</r>";
    const auto lines = [](const XmlShape& shape) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < shape.elements.size(); ++i) {
            out.push_back(shapePath(shape, i) + " " + std::to_string(shape.elements[i].line));
        }
        return out;
    };
    EXPECT_EQ(lines(shapeOf(text)), expected) << "UTF-8";
    EXPECT_EQ(lines(shapeOf("\xEF\xBB\xBF" + text)), expected) << "UTF-8 with its mark";
    for (const bool little : {true, false}) {
        std::string wide = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const char c : text) {
            wide += little ? std::string{c, '\0'} : std::string{'\0', c};
        }
        EXPECT_EQ(lines(shapeOf(wide)), expected) << (little ? "UTF-16LE" : "UTF-16BE");
    }
}

TEST(Shapes, NoneForADocumentThatIsNotWellFormed) {
    XmlShape shape;
    const std::string bytes = "<r><a>1 2</a><b></r>";
    EXPECT_FALSE(checkXml(bytes.data(), bytes.size(), &shape).wellFormed);
    EXPECT_TRUE(shape.elements.empty());
    EXPECT_TRUE(shape.names.empty());
    // The check with a shape judges as the check without one.
    const std::string good = "<r>text</r>";
    EXPECT_TRUE(checkDataFile(true, good.data(), good.size(), &shape).verdict ==
                DataFileVerdict::ok);
    EXPECT_EQ(shape.elements.size(), 1u);
    EXPECT_TRUE(checkDataFile(false, good.data(), good.size(), &shape).verdict ==
                DataFileVerdict::ok);
    EXPECT_TRUE(shape.elements.empty()) << "not parsed: no shape";
}

// A small timecycle: two regions of three variables of four values; line 1 is the root.
std::string timecycle(const std::string& region1, const std::string& region2) {
    return "<timecycle>\n"
           " <region name=\"GLOBAL\">\n" +
           region1 +
           " </region>\n"
           " <region name=\"URBAN\">\n" +
           region2 + " </region>\n</timecycle>\n";
}
const std::string variables = "  <sky_zenith_col_r>1 2 3 4</sky_zenith_col_r>\n"
                              "  <sun_col_g>0.5 0.5 0.5 0.5</sun_col_g>\n"
                              "  <fog_start>1.05</fog_start>\n";

struct Compared {
    const char* what;
    std::string reference;
    std::string now;
    std::vector<std::string> differences; // "line: text"
};

TEST(Shapes, DifferencesFromTheReference) {
    const std::string base = timecycle(variables, variables);
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const auto everywhere = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
            text.replace(at, from.size(), to);
        }
        return text;
    };
    const std::vector<Compared> cases = {
        {"the same shape", base, base, {}},
        {"only values changed, attributes too",
         base,
         timecycle("  <sky_zenith_col_r>9 -8 7e1 .6</sky_zenith_col_r>\n"
                   "  <sun_col_g>1 1 1 1</sun_col_g>\n  <fog_start>2</fog_start>\n",
                   replaced(variables, "1.05", "-0.5")),
         {}},
        {"the same in another layout and line ends",
         base,
         replaced(everywhere(base, "\n", "\r\n"), "1 2 3 4", "1\r\n\t2\r\n\t3\r\n\t4"),
         {}},
        {"a count changed",
         base,
         timecycle(variables, replaced(variables, "1 2 3 4", "1 2 3")),
         {"8: sky_zenith_col_r has 3 values, 4 before"}},
        {"a list emptied and one grown",
         base,
         timecycle(replaced(replaced(variables, "1 2 3 4", ""), "1.05", "1.05 2"), variables),
         {"3: sky_zenith_col_r has no values, 4 before", "5: fog_start has 2 values, 1 before"}},
        {"a misspelt name, with the closest one gone",
         base,
         timecycle(variables,
                   replaced(replaced(variables, "<sky_zenith_col_r>", "<sky_zenit_col_r>"),
                            "</sky_zenith_col_r>", "</sky_zenit_col_r>")),
         {"8: <sky_zenit_col_r> is new; did you mean sky_zenith_col_r?"}},
        {"a new name that is close to none, and the name it replaced",
         base,
         timecycle(
             replaced(replaced(variables, "<fog_start>", "<haze>"), "</fog_start>", "</haze>"),
             variables),
         {"2: <fog_start> is gone (line 5 before)", "5: <haze> is new"}},
        {"a close name gone from another parent is no suggestion",
         base,
         timecycle(replaced(variables, "  <fog_start>1.05</fog_start>\n", ""),
                   variables + "  <fog_star>1</fog_star>\n"),
         {"2: <fog_start> is gone (line 5 before)", "10: <fog_star> is new"}},
        {"a word where a number was",
         base,
         timecycle(replaced(variables, "1.05", "1.0.5"), variables),
         {"5: \"1.0.5\" is not a number (it was 1.05)"}},
        {"a word in a list",
         base,
         timecycle(variables, replaced(variables, "1 2 3 4", "1 2 x~y 4")),
         {"8: \"x-y\" in sky_zenith_col_r is not a number"}},
        {"a region added is one new element",
         base,
         replaced(base, "</timecycle>", " <region>\n" + variables + " </region>\n</timecycle>"),
         {"12: <region[3]> is new"}},
        {"a gone element at its parent's line in the later version, which moved",
         base,
         replaced(replaced(base, " </region>\n <region name=\"URBAN\">",
                           " </region>\n\n\n <region name=\"URBAN\">"),
                  "  <fog_start>1.05</fog_start>\n </region>\n</timecycle>",
                  " </region>\n</timecycle>"),
         {"9: <fog_start> is gone (line 10 before)"}},
        {"a root replaced, gone at the later root's line",
         base,
         "<?xml version=\"1.0\"?>\n<weather/>\n",
         {"2: <weather> is new", "2: <timecycle> is gone (line 1 before)"}},
        {"a region gone is one, at its parent's line",
         base,
         "<timecycle>\n <region>\n" + variables + " </region>\n</timecycle>\n",
         {"1: <region[2]> is gone (line 7 before)"}},
        {"a root renamed is all there is to say",
         base,
         replaced(replaced(base, "<timecycle>", "<timecyc>"), "</timecycle>", "</timecyc>"),
         {"1: <timecyc> is new; did you mean timecycle?"}},
        {"one of several items renamed pairs with the last item, gone",
         "<list>\n<Item>1</Item>\n<Item>2</Item>\n<Item>3</Item>\n</list>\n",
         "<list>\n<Item>1</Item>\n<Itme>2</Itme>\n<Item>3</Item>\n</list>\n",
         {"3: <Itme> is new; did you mean Item?"}},
        {"text that was not numbers changes freely",
         "<r><a>on</a><b>x y</b><c/></r>",
         "<r><a>1</a><b>z</b><c>5 6</c></r>",
         {}},
        {"in the later version's order, at most every difference",
         base,
         timecycle(replaced(variables, "1.05", "x"),
                   replaced(replaced(variables, "1 2 3 4", "1"), "0.5 0.5 0.5 0.5", "0.5")),
         {"5: \"x\" is not a number (it was 1.05)", "8: sky_zenith_col_r has 1 value, 4 before",
          "9: sun_col_g has 1 value, 4 before"}},
    };
    for (const Compared& c : cases) {
        std::vector<std::string> found;
        for (const ShapeDifference& d : shapeDifferences(shapeOf(c.reference), shapeOf(c.now))) {
            found.push_back(std::to_string(d.line) + ": " + d.text);
        }
        EXPECT_EQ(found, c.differences) << c.what;
    }
}

TEST(Shapes, ANoteListsThreeThenCountsTheRest) {
    std::vector<ShapeDifference> differences = {
        {40, "sky_zenith_col_r has 12 values, 13 before"},
        {52, "<sky_zenit_col_r> is new; did you mean sky_zenith_col_r?"},
        {60, "\"1.0.5\" is not a number (it was 1.05)"},
    };
    EXPECT_EQ(shapeNoteText("timecycle\\w_rain.xml", {}), "");
    EXPECT_EQ(shapeNoteText("timecycle\\w_rain.xml", {differences[0]}),
              "timecycle\\w_rain.xml line 40: sky_zenith_col_r has 12 values, 13 before");
    EXPECT_EQ(shapeNoteText("clouds.xml", differences),
              "clouds.xml line 40: sky_zenith_col_r has 12 values, 13 before; line 52: "
              "<sky_zenit_col_r> is new; did you mean sky_zenith_col_r?; line 60: \"1.0.5\" is "
              "not a number (it was 1.05)");
    differences.push_back({61, "<a> is new"});
    differences.push_back({62, "<b> is new"});
    const std::string note = shapeNoteText("clouds.xml", differences);
    EXPECT_EQ(note.substr(note.rfind("; ")), "; and 2 more");
    EXPECT_EQ(note.find("<a>"), std::string::npos);
}

} // namespace
