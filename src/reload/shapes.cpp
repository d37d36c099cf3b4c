// Gathering an XML file's shape from what its parse meets, and the paths the notes spell.
#include "reload/shapes.h"

#include <algorithm>

namespace {

// The number being read, one character at a time: a table of states by the class of the next
// character, so a run of text costs one lookup per character.
enum NumberState : std::uint8_t {
    numberStart,
    afterSign,
    integerDigits,  // a number
    dotAlone,       // "." or "-.": a fraction must follow
    dotAfterDigits, // "1.": a number
    fractionDigits, // a number
    exponentMark,
    exponentSign,
    exponentDigits, // a number
    notANumber,
    numberStates,
};

enum CharClass : std::uint8_t { otherChar, digitChar, signChar, dotChar, exponentChar, blankChar };

struct CharClasses {
    std::uint8_t of[256] = {};
    constexpr CharClasses() {
        for (char c = '0'; c <= '9'; ++c) {
            of[static_cast<unsigned char>(c)] = digitChar;
        }
        of['+'] = of['-'] = signChar;
        of['.'] = dotChar;
        of['e'] = of['E'] = exponentChar;
        of[' '] = of['\t'] = of['\n'] = of['\r'] = blankChar;
    }
};
constexpr CharClasses charClasses;

// next[state][class], for the classes of a token's characters (not blanks).
constexpr std::uint8_t nextNumberState[numberStates][blankChar] = {
    // other,     digit,          sign,         dot,            exponent
    {notANumber, integerDigits, afterSign, dotAlone, notANumber},          // numberStart
    {notANumber, integerDigits, notANumber, dotAlone, notANumber},         // afterSign
    {notANumber, integerDigits, notANumber, dotAfterDigits, exponentMark}, // integerDigits
    {notANumber, fractionDigits, notANumber, notANumber, notANumber},      // dotAlone
    {notANumber, fractionDigits, notANumber, notANumber, exponentMark},    // dotAfterDigits
    {notANumber, fractionDigits, notANumber, notANumber, exponentMark},    // fractionDigits
    {notANumber, exponentDigits, exponentSign, notANumber, notANumber},    // exponentMark
    {notANumber, exponentDigits, notANumber, notANumber, notANumber},      // exponentSign
    {notANumber, exponentDigits, notANumber, notANumber, notANumber},      // exponentDigits
    {notANumber, notANumber, notANumber, notANumber, notANumber},          // notANumber
};

bool isNumberEnd(std::uint8_t state) {
    return state == integerDigits || state == dotAfterDigits || state == fractionDigits ||
           state == exponentDigits;
}

// Appends to `word` as much of `length` bytes as shapeWordLimit leaves room for.
void appendKept(std::string& word, const char* text, std::size_t length) {
    if (length > 0 && word.size() < shapeWordLimit) {
        word.append(text, std::min(length, shapeWordLimit - word.size()));
    }
}

} // namespace

std::string shapeStep(const XmlShape& shape, std::size_t element) {
    const ShapeElement& e = shape.elements[element];
    std::string step = shape.names[e.name];
    if (e.sameNamed > 1) {
        // Piece by piece: GCC 12 warns, wrongly, of a literal put before a temporary.
        step += '[';
        step += std::to_string(e.ordinal);
        step += ']';
    }
    return step;
}

std::string shapePath(const XmlShape& shape, std::size_t element) {
    std::string path = shapeStep(shape, element);
    for (std::uint32_t at = shape.elements[element].parent; at != noShapeParent;
         at = shape.elements[at].parent) {
        path = shapeStep(shape, at) + "/" + path;
    }
    return path;
}

ShapeGatherer::ShapeGatherer(XmlShape& shape) : shape_(shape) {
    shape_ = XmlShape{};
}

bool ShapeGatherer::isOpen(const NameGroup& group) const {
    return group.parent == noShapeParent ||
           (group.depth < open_.size() && open_[group.depth].element == group.parent);
}

void ShapeGatherer::start(const char* name, std::uint32_t position) {
    if (!open_.empty()) {
        // A child ends the token its parent's text was in.
        endToken(open_.back(), nullptr, 0);
    }
    const std::string_view text(name);
    auto found = nameIds_.find(text);
    if (found == nameIds_.end()) {
        found = nameIds_.emplace(std::string(text), static_cast<std::uint32_t>(shape_.names.size()))
                    .first;
        shape_.names.emplace_back(text);
        nameGroups_.emplace_back();
    }
    ShapeElement element;
    element.parent = open_.empty() ? noShapeParent : open_.back().element;
    element.name = found->second;
    element.line = position;
    std::vector<NameGroup>& groups = nameGroups_[element.name];
    while (!groups.empty() && !isOpen(groups.back())) {
        groups.pop_back();
    }
    if (!groups.empty() && groups.back().parent == element.parent) {
        element.ordinal = ++groupCounts_[groups.back().group];
    } else {
        const auto depth = static_cast<std::uint32_t>(open_.size() - (open_.empty() ? 0 : 1));
        groups.push_back({element.parent, depth, static_cast<std::uint32_t>(groupCounts_.size())});
        groupCounts_.push_back(1);
    }
    // Its group, until finish knows the group's size.
    element.sameNamed = groups.back().group;
    open_.push_back({static_cast<std::uint32_t>(shape_.elements.size()), numberStart, false, true,
                     std::string()});
    shape_.elements.push_back(std::move(element));
}

void ShapeGatherer::text(const char* text, std::size_t length) {
    if (open_.empty()) {
        return;
    }
    Open& open = open_.back();
    const char* at = text;
    const char* const end = text + length;
    while (at < end) {
        if (!open.inToken) {
            while (at < end && charClasses.of[static_cast<unsigned char>(*at)] == blankChar) {
                ++at;
            }
            if (at == end) {
                return;
            }
            open.inToken = true;
            open.number = numberStart;
        }
        const char* const token = at;
        std::uint8_t state = open.number;
        for (std::uint8_t c;
             at < end && (c = charClasses.of[static_cast<unsigned char>(*at)]) != blankChar; ++at) {
            state = nextNumberState[state][c];
        }
        open.number = state;
        if (at == end) {
            // The token may go on in the next piece: its start is kept for the word it may be.
            appendKept(open.partial, token, static_cast<std::size_t>(at - token));
            return;
        }
        endToken(open, token, static_cast<std::size_t>(at - token));
    }
}

// A token ends: `rest` is what of it this piece held, after what earlier pieces kept.
void ShapeGatherer::endToken(Open& open, const char* rest, std::size_t length) {
    if (!open.inToken) {
        return;
    }
    open.inToken = false;
    ShapeElement& element = shape_.elements[open.element];
    const bool number = isNumberEnd(open.number);
    ++element.tokens;
    // The word: the first token, replaced by the first that is not a number.
    if (element.tokens == 1 || (!number && open.allNumbers)) {
        element.word = open.partial;
        appendKept(element.word, rest, length);
    }
    open.partial.clear();
    open.allNumbers = open.allNumbers && number;
}

void ShapeGatherer::end() {
    if (open_.empty()) {
        return;
    }
    Open& open = open_.back();
    endToken(open, nullptr, 0);
    ShapeElement& element = shape_.elements[open.element];
    if (element.tokens == 0) {
        element.text = ShapeText::none;
    } else if (open.allNumbers) {
        element.text = ShapeText::numbers;
        if (element.tokens > 1) {
            element.word.clear();
        }
    } else {
        element.text = ShapeText::other;
    }
    open_.pop_back();
}

void ShapeGatherer::finish() {
    while (!open_.empty()) {
        end();
    }
    for (ShapeElement& element : shape_.elements) {
        element.sameNamed = groupCounts_[element.sameNamed];
    }
}
