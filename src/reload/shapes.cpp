#include "reload/shapes.h"

#include <algorithm>

#include "reload/namecheck.h"
#include "text/feedtext.h"

namespace {

// The number being read, one character at a time.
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
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

NumberState nextNumberState(NumberState state, char c) {
    switch (state) {
    case numberStart:
        return c == '+' || c == '-' ? afterSign
               : isDigit(c)         ? integerDigits
               : c == '.'           ? dotAlone
                                    : notANumber;
    case afterSign:
        return isDigit(c) ? integerDigits : c == '.' ? dotAlone : notANumber;
    case integerDigits:
        return isDigit(c)             ? integerDigits
               : c == '.'             ? dotAfterDigits
               : c == 'e' || c == 'E' ? exponentMark
                                      : notANumber;
    case dotAlone:
        return isDigit(c) ? fractionDigits : notANumber;
    case dotAfterDigits:
    case fractionDigits:
        return isDigit(c) ? fractionDigits : c == 'e' || c == 'E' ? exponentMark : notANumber;
    case exponentMark:
        return c == '+' || c == '-' ? exponentSign : isDigit(c) ? exponentDigits : notANumber;
    case exponentSign:
    case exponentDigits:
        return isDigit(c) ? exponentDigits : notANumber;
    case notANumber:
        break;
    }
    return notANumber;
}

bool isNumberEnd(std::uint8_t state) {
    return state == integerDigits || state == dotAfterDigits || state == fractionDigits ||
           state == exponentDigits;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::uint64_t siblingKey(std::uint32_t parent, std::uint32_t name) {
    return (std::uint64_t{parent} << 32) | name;
}

} // namespace

std::string shapeStep(const XmlShape& shape, std::size_t element) {
    const ShapeElement& e = shape.elements[element];
    std::string step = shape.names[e.name];
    if (e.sameNamed > 1) {
        step += "[" + std::to_string(e.ordinal) + "]";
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

void ShapeGatherer::start(const char* name, unsigned line) {
    if (!open_.empty()) {
        // A child ends the token its parent's text was in.
        endToken(open_.back());
    }
    const std::string_view text(name);
    auto found = nameIds_.find(text);
    if (found == nameIds_.end()) {
        found = nameIds_.emplace(std::string(text), static_cast<std::uint32_t>(shape_.names.size()))
                    .first;
        shape_.names.emplace_back(text);
    }
    ShapeElement element;
    element.parent = open_.empty() ? noShapeParent : open_.back().element;
    element.name = found->second;
    element.ordinal = ++siblings_[siblingKey(element.parent, element.name)];
    element.line = line;
    open_.push_back({static_cast<std::uint32_t>(shape_.elements.size()), numberStart, false, true,
                     std::string()});
    shape_.elements.push_back(std::move(element));
}

void ShapeGatherer::text(const char* text, std::size_t length) {
    if (open_.empty()) {
        return;
    }
    Open& open = open_.back();
    ShapeElement& element = shape_.elements[open.element];
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (isBlank(c)) {
            endToken(open);
            continue;
        }
        if (!open.inToken) {
            open.inToken = true;
            open.number = numberStart;
            open.token.clear();
        }
        open.number = nextNumberState(static_cast<NumberState>(open.number), c);
        // Kept while it may become the element's word: the first token, or any token until one
        // is not a number.
        if ((element.tokens == 0 || open.allNumbers) && open.token.size() < shapeWordLimit) {
            // Not cut inside a UTF-8 sequence: a continuation byte past the limit is dropped with
            // the rest.
            open.token += c;
        }
    }
}

void ShapeGatherer::endToken(Open& open) {
    if (!open.inToken) {
        return;
    }
    open.inToken = false;
    ShapeElement& element = shape_.elements[open.element];
    const bool number = isNumberEnd(open.number);
    ++element.tokens;
    if (element.tokens == 1 || (!number && open.allNumbers)) {
        element.word = open.token;
    }
    open.allNumbers = open.allNumbers && number;
}

void ShapeGatherer::end() {
    if (open_.empty()) {
        return;
    }
    Open& open = open_.back();
    endToken(open);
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
        element.sameNamed = siblings_[siblingKey(element.parent, element.name)];
    }
}

namespace {

// An element name from the file as a note shows it: XML names hold no "~", but may be long.
std::string shownName(std::string name) {
    constexpr std::size_t longest = 48;
    if (name.size() <= longest) {
        return name;
    }
    std::size_t cut = longest;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return name.substr(0, cut) + "...";
}

std::string shownStep(const XmlShape& shape, std::size_t element) {
    const ShapeElement& e = shape.elements[element];
    std::string step = shownName(shape.names[e.name]);
    if (e.sameNamed > 1) {
        step += "[" + std::to_string(e.ordinal) + "]";
    }
    return step;
}

// A token from the file as a note quotes it: nothing in it can begin one of the game's codes.
std::string shownWord(const std::string& word) {
    std::string shown = withoutCodeMarks(word);
    std::size_t cut = shown.size();
    while (cut > 0 && (static_cast<unsigned char>(shown[cut - 1]) & 0xC0) == 0x80) {
        --cut;
    }
    // A UTF-8 sequence the limit cut short is dropped whole.
    if (cut > 0 && (static_cast<unsigned char>(shown[cut - 1]) & 0xC0) == 0xC0) {
        const unsigned char lead = static_cast<unsigned char>(shown[cut - 1]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (shown.size() - (cut - 1) < length) {
            shown.resize(cut - 1);
        }
    }
    return shown;
}

std::string values(std::uint32_t count) {
    return count == 0 ? "no values" : count == 1 ? "1 value" : std::to_string(count) + " values";
}

struct StepKey {
    std::uint32_t parent; // in the reference
    std::uint32_t name;   // in the reference's names
    std::uint32_t ordinal;
    bool operator==(const StepKey&) const = default;
};
struct StepKeyHash {
    std::size_t operator()(const StepKey& key) const {
        std::uint64_t h = (std::uint64_t{key.parent} << 32) ^ key.name;
        h ^= std::uint64_t{key.ordinal} * 0x9E3779B97F4A7C15ull;
        return std::hash<std::uint64_t>{}(h ^ (h >> 29));
    }
};

// The text difference of an element found in both, if any.
bool textDifference(const XmlShape& reference, std::size_t r, const XmlShape& now, std::size_t n,
                    std::string& text) {
    const ShapeElement& before = reference.elements[r];
    const ShapeElement& after = now.elements[n];
    if (before.text != ShapeText::numbers) {
        return false;
    }
    if (after.text == ShapeText::other) {
        text = "\"" + shownWord(after.word) + "\"";
        if (before.tokens == 1 && after.tokens == 1) {
            text += " is not a number (it was " + shownWord(before.word) + ")";
        } else {
            text += " in " + shownStep(now, n) + " is not a number";
        }
        return true;
    }
    if (after.tokens != before.tokens) {
        text = shownStep(now, n) + " has " + values(after.tokens) + ", " +
               std::to_string(before.tokens) + " before";
        return true;
    }
    return false;
}

// How many new elements may look for a close name among the gone ones: past this, a folder of
// renamed elements is told without suggestions rather than compared name by name.
constexpr std::size_t suggestionBudget = 256;

} // namespace

std::vector<ShapeDifference> shapeDifferences(const XmlShape& reference, const XmlShape& now) {
    struct Found {
        std::uint32_t line;
        std::size_t order;
        std::string text;
    };
    std::vector<Found> found;
    if (reference.elements.empty() || now.elements.empty()) {
        return {};
    }
    // The later version's names as the reference numbers them.
    std::unordered_map<std::string_view, std::uint32_t> referenceNames;
    for (std::size_t i = 0; i < reference.names.size(); ++i) {
        referenceNames.emplace(reference.names[i], static_cast<std::uint32_t>(i));
    }
    constexpr std::uint32_t none = noShapeParent;
    std::vector<std::uint32_t> nameOf(now.names.size(), none);
    for (std::size_t i = 0; i < now.names.size(); ++i) {
        if (const auto at = referenceNames.find(now.names[i]); at != referenceNames.end()) {
            nameOf[i] = at->second;
        }
    }
    std::unordered_map<StepKey, std::uint32_t, StepKeyHash> index;
    index.reserve(reference.elements.size());
    for (std::size_t r = 0; r < reference.elements.size(); ++r) {
        const ShapeElement& e = reference.elements[r];
        index.emplace(StepKey{e.parent, e.name, e.ordinal}, static_cast<std::uint32_t>(r));
    }

    // Each later element's counterpart, parents first; below an unmatched element nothing is
    // looked up.
    std::vector<std::uint32_t> match(now.elements.size(), none);
    std::vector<std::uint32_t> counterpart(reference.elements.size(), none); // reference -> now
    std::vector<std::size_t> added;                                          // new elements
    for (std::size_t n = 0; n < now.elements.size(); ++n) {
        const ShapeElement& e = now.elements[n];
        std::uint32_t parent = none;
        if (e.parent != noShapeParent) {
            parent = match[e.parent];
            if (parent == none) {
                continue; // inside a new element
            }
        }
        const auto at = nameOf[e.name] == none
                            ? index.end()
                            : index.find(StepKey{parent, nameOf[e.name], e.ordinal});
        if (at == index.end()) {
            added.push_back(n);
            continue;
        }
        match[n] = at->second;
        counterpart[at->second] = static_cast<std::uint32_t>(n);
    }

    // The reference's elements gone from a parent that is still there (or the root).
    std::vector<std::size_t> gone;
    for (std::size_t r = 0; r < reference.elements.size(); ++r) {
        const ShapeElement& e = reference.elements[r];
        if (counterpart[r] == none &&
            (e.parent == noShapeParent || counterpart[e.parent] != none)) {
            gone.push_back(r);
        }
    }
    std::vector<bool> paired(gone.size(), false);

    std::size_t order = 0;
    std::size_t next = 0; // into added
    for (std::size_t n = 0; n < now.elements.size(); ++n) {
        if (next < added.size() && added[next] == n) {
            ++next;
            const ShapeElement& e = now.elements[n];
            const std::uint32_t parent = e.parent == noShapeParent ? none : match[e.parent];
            std::string text = "<" + shownStep(now, n) + "> is new";
            if (next <= suggestionBudget) {
                std::size_t best = gone.size();
                unsigned bestDistance = 3;
                for (std::size_t g = 0; g < gone.size(); ++g) {
                    const ShapeElement& candidate = reference.elements[gone[g]];
                    if (paired[g] || candidate.parent != parent) {
                        continue;
                    }
                    const unsigned distance =
                        nameDistance(now.names[e.name], reference.names[candidate.name]);
                    if (distance < bestDistance) {
                        best = g;
                        bestDistance = distance;
                    }
                }
                if (best < gone.size()) {
                    paired[best] = true;
                    text += "; did you mean " +
                            shownName(reference.names[reference.elements[gone[best]].name]) + "?";
                }
            }
            found.push_back({e.line, order++, std::move(text)});
            continue;
        }
        std::string text;
        if (match[n] != none && textDifference(reference, match[n], now, n, text)) {
            found.push_back({now.elements[n].line, order++, std::move(text)});
        }
    }
    for (std::size_t g = 0; g < gone.size(); ++g) {
        if (paired[g]) {
            continue;
        }
        const ShapeElement& e = reference.elements[gone[g]];
        // At the line of the parent that lost it; a root replaced, at the new root's.
        const std::uint32_t line = e.parent == noShapeParent
                                       ? now.elements.front().line
                                       : now.elements[counterpart[e.parent]].line;
        found.push_back({line, order++,
                         "<" + shownStep(reference, gone[g]) + "> is gone (line " +
                             std::to_string(e.line) + " before)"});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.line < b.line; });
    std::vector<ShapeDifference> differences;
    differences.reserve(found.size());
    for (Found& f : found) {
        differences.push_back({f.line, std::move(f.text)});
    }
    return differences;
}

std::string shapeNoteText(std::string_view shown, const std::vector<ShapeDifference>& differences) {
    if (differences.empty()) {
        return {};
    }
    std::string text(shown);
    const std::size_t listed = std::min(differences.size(), shapeNoteListed);
    for (std::size_t i = 0; i < listed; ++i) {
        text += (i == 0 ? " line " : "; line ") + std::to_string(differences[i].line) + ": " +
                differences[i].text;
    }
    if (differences.size() > listed) {
        text += "; and " + std::to_string(differences.size() - listed) + " more";
    }
    return text;
}
