// The shape of an XML data file, and what a later version changed of it: the element paths, where
// each element starts, and for each element whose text is a list of numbers how many there are.
// A game file read with values missing or misspelt elements gives no error; a shape note tells
// the modder instead. The shape is gathered by the XML check's own parse (checkXml), one pass
// over the bytes. Free of any platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What an element's own text is: its character data outside its children, split at blanks
// (space, tab, CR, LF) into tokens.
enum class ShapeText : std::uint8_t {
    none,    // no token: empty, blanks only
    numbers, // every token a number as the game writes them: an optional sign, digits with an
             // optional fraction, or a fraction alone, then an optional exponent ("-1.05e-3")
    other,   // a word, or tokens not all numbers
};

inline constexpr std::uint32_t noShapeParent = 0xFFFFFFFF;
// The most bytes of a token a shape keeps (the notes show it); a longer one is cut.
inline constexpr std::size_t shapeWordLimit = 32;

struct ShapeElement {
    std::uint32_t parent = noShapeParent; // index of its parent element, before it
    std::uint32_t name = 0;               // index into XmlShape::names
    std::uint32_t ordinal = 1;            // its place among its parent's children of its name
    std::uint32_t sameNamed = 1;          // how many of its parent's children have its name
    std::uint32_t line = 0;               // where its start tag begins, from 1
    ShapeText text = ShapeText::none;
    std::uint32_t tokens = 0; // of its own text
    // Its one token, when its text has one; else, when not all are numbers, the first that is
    // not. As written, cut at shapeWordLimit bytes; empty otherwise.
    std::string word;
};

struct XmlShape {
    std::vector<ShapeElement> elements; // in document order, the root first
    std::vector<std::string> names;     // each element name once, as first met
};

// An element's path as the notes and tests spell it: its steps from the root, each the element's
// name with its place among same-named siblings when there is more than one of that name
// ("timecycle/region[2]/sky_zenith_col_r").
std::string shapePath(const XmlShape& shape, std::size_t element);
// Its last step alone ("region[2]", "sky_zenith_col_r").
std::string shapeStep(const XmlShape& shape, std::size_t element);

// Gathers a shape from what a parse meets, in document order: start tags with their positions,
// character data, end tags. The XML check's handlers call it; `finish` completes the places
// among siblings, known only at the end. A position is anything that grows through the document:
// the XML check hands in byte offsets and turns them into lines once the parse is done, in one
// pass over the bytes (asking the parser for the line at every start tag costs more). Text comes
// as UTF-8, in pieces that may split a token.
class ShapeGatherer {
  public:
    explicit ShapeGatherer(XmlShape& shape);
    void start(const char* name, std::uint32_t position);
    void text(const char* text, std::size_t length);
    void end();
    void finish();

  private:
    struct Open {
        std::uint32_t element;
        std::uint8_t number; // the state of the number being read in the current token
        bool inToken;
        bool allNumbers;
        std::string partial; // the start of a token that went on past a piece, as far as kept
    };
    // The children of one name under one parent: their count so far, in groupCounts_.
    struct NameGroup {
        std::uint32_t parent;
        std::uint32_t depth; // the parent's place on the stack of open elements
        std::uint32_t group;
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    void endToken(Open& open, const char* rest, std::size_t length);
    bool isOpen(const NameGroup& group) const;

    XmlShape& shape_;
    std::vector<Open> open_;
    std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> nameIds_;
    // Per name, the groups of its elements whose parents are still open, innermost last: a
    // parent's children are met while it is the innermost open element, so the group a child
    // joins is on top once the groups of closed parents are dropped.
    std::vector<std::vector<NameGroup>> nameGroups_;
    std::vector<std::uint32_t> groupCounts_;
};

// One way a later version's shape differs from the reference's.
struct ShapeDifference {
    std::uint32_t line; // in the later version
    std::string text;   // "sky_zenith_col_r has 12 values, 13 before"
};

// The differences of `now` from `reference`, in the order of the later version's lines:
// - an element whose path the reference lacks: "<x> is new", with "; did you mean y?" for the
//   closest name (the name notes' edit distance, at most 2) among the reference's elements in the
//   same parent that the later version lacks, which is then not told as gone;
// - an element whose text was numbers and now holds a different count: "x has 12 values, 13
//   before" (an empty text holds none);
// - an element whose text was numbers and holds a token that is not one: "\"1.0.5\" is not a
//   number (it was 1.05)" for one number, "\"1.0.5\" in x is not a number" in a list;
// - an element of the reference that is gone: "<x> is gone (line 40 before)", at the line of
//   its parent in the later version.
// A path step without a place counts as the first of its name ("region" is "region[1]"), so a
// second region added is one new element. Below a new or gone element nothing more is told: it
// is one difference. Values that change, text that was not numbers, and attributes make none.
std::vector<ShapeDifference> shapeDifferences(const XmlShape& reference, const XmlShape& now);

// The most differences a note lists; the rest are counted.
inline constexpr std::size_t shapeNoteListed = 3;

// A note's text for the file `shown`: "timecycle\w_rain.xml line 40: x has 12 values, 13
// before; line 52: ...; and 2 more", at most `listed` differences before the count of the rest.
// Text from the file is made safe to show (no "~"). Empty when there are no differences.
std::string shapeNoteText(std::string_view shown, const std::vector<ShapeDifference>& differences,
                          std::size_t listed = shapeNoteListed);
