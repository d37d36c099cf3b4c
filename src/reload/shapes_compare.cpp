// A later version's shape held against its reference: the differences, and the note that tells
// them.
#include <algorithm>
#include <initializer_list>
#include <unordered_map>

#include "reload/namecheck.h"
#include "reload/shapes.h"
#include "text/feedtext.h"

namespace {

// The parts one after the other. Notes are built so, not with literals and temporaries added up,
// which GCC 12 warns of, wrongly, once inlined.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) {
        size += part.size();
    }
    std::string text;
    text.reserve(size);
    for (const std::string_view part : parts) {
        text.append(part.data(), part.size());
    }
    return text;
}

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
        // Piece by piece: GCC 12 warns, wrongly, of a literal put before a temporary.
        step += '[';
        step += std::to_string(e.ordinal);
        step += ']';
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
        text = before.tokens == 1 && after.tokens == 1
                   ? joined({"\"", shownWord(after.word), "\" is not a number (it was ",
                             shownWord(before.word), ")"})
                   : joined({"\"", shownWord(after.word), "\" in ", shownStep(now, n),
                             " is not a number"});
        return true;
    }
    if (after.tokens != before.tokens) {
        text = joined({shownStep(now, n), " has ", values(after.tokens), ", ",
                       std::to_string(before.tokens), " before"});
        return true;
    }
    return false;
}

// How many new elements may look for a close name among the gone ones: past this, a folder of
// renamed elements is told without suggestions rather than compared name by name.
constexpr std::size_t suggestionBudget = 256;

constexpr std::uint32_t none = noShapeParent;

// The later version's names as the reference numbers them, none for a name it lacks. A version
// saved again usually meets its names in the same order: those are taken as they are, and only
// the others looked up.
std::vector<std::uint32_t> namesInReference(const XmlShape& reference, const XmlShape& now) {
    std::unordered_map<std::string_view, std::uint32_t> referenceNames;
    std::vector<std::uint32_t> nameOf(now.names.size(), none);
    for (std::size_t i = 0; i < now.names.size(); ++i) {
        if (i < reference.names.size() && now.names[i] == reference.names[i]) {
            nameOf[i] = static_cast<std::uint32_t>(i);
            continue;
        }
        if (referenceNames.empty()) {
            for (std::size_t k = 0; k < reference.names.size(); ++k) {
                referenceNames.emplace(reference.names[k], static_cast<std::uint32_t>(k));
            }
        }
        if (const auto at = referenceNames.find(now.names[i]); at != referenceNames.end()) {
            nameOf[i] = at->second;
        }
    }
    return nameOf;
}

// The reference's elements by parent, name and place, indexed at the first look-up: a version
// saved again has its elements in the same places and needs none.
class ReferenceIndex {
  public:
    explicit ReferenceIndex(const XmlShape& reference) : reference_(reference) {}

    // The reference element with this key, none when there is none. Element `n` of the later
    // version is tried first, where it usually is.
    std::uint32_t find(const StepKey& key, std::size_t n) {
        const ShapeElement* at = n < reference_.elements.size() ? &reference_.elements[n] : nullptr;
        if (at != nullptr && at->parent == key.parent && at->name == key.name &&
            at->ordinal == key.ordinal) {
            return static_cast<std::uint32_t>(n);
        }
        if (index_.empty()) {
            index_.reserve(reference_.elements.size());
            for (std::size_t r = 0; r < reference_.elements.size(); ++r) {
                const ShapeElement& e = reference_.elements[r];
                index_.emplace(StepKey{e.parent, e.name, e.ordinal}, static_cast<std::uint32_t>(r));
            }
        }
        const auto found = index_.find(key);
        return found == index_.end() ? none : found->second;
    }

  private:
    const XmlShape& reference_;
    std::unordered_map<StepKey, std::uint32_t, StepKeyHash> index_;
};

// Which elements of the two versions are one element.
struct Matching {
    std::vector<std::uint32_t> match;       // later element -> reference element, or none
    std::vector<std::uint32_t> counterpart; // reference element -> later element, or none
    std::vector<std::size_t> added;         // the later version's new elements, in order
};

// Each later element's counterpart, parents first; below an unmatched element nothing is looked
// up, as it is one difference with all it holds.
Matching matchElements(const XmlShape& reference, const XmlShape& now) {
    const std::vector<std::uint32_t> nameOf = namesInReference(reference, now);
    ReferenceIndex index(reference);
    Matching matching{std::vector<std::uint32_t>(now.elements.size(), none),
                      std::vector<std::uint32_t>(reference.elements.size(), none),
                      {}};
    for (std::size_t n = 0; n < now.elements.size(); ++n) {
        const ShapeElement& e = now.elements[n];
        std::uint32_t parent = none;
        if (e.parent != noShapeParent) {
            parent = matching.match[e.parent];
            if (parent == none) {
                continue; // inside a new element
            }
        }
        const StepKey key{parent, nameOf[e.name], e.ordinal};
        const std::uint32_t same = key.name != none ? index.find(key, n) : none;
        if (same == none) {
            matching.added.push_back(n);
            continue;
        }
        matching.match[n] = same;
        matching.counterpart[same] = static_cast<std::uint32_t>(n);
    }
    return matching;
}

// The reference's elements gone from a parent that is still there (or the root).
std::vector<std::size_t> goneElements(const XmlShape& reference, const Matching& matching) {
    std::vector<std::size_t> gone;
    for (std::size_t r = 0; r < reference.elements.size(); ++r) {
        const ShapeElement& e = reference.elements[r];
        if (matching.counterpart[r] == none &&
            (e.parent == noShapeParent || matching.counterpart[e.parent] != none)) {
            gone.push_back(r);
        }
    }
    return gone;
}

// A difference as found, with its place in the order found, which breaks ties of lines.
struct Found {
    std::uint32_t line;
    std::size_t order;
    std::string text;
};

// The gone elements, and which of them a new element took as its misspelling.
struct GoneElements {
    std::vector<std::size_t> elements; // in the reference
    std::vector<bool> paired;
};

// The gone element under `parent` (in the reference) whose name is closest to `name`, at most 2
// edits, not paired yet; the earlier of equally close ones. elements.size() when none is.
std::size_t closestGone(const XmlShape& reference, const GoneElements& gone, std::uint32_t parent,
                        std::string_view name) {
    std::size_t best = gone.elements.size();
    unsigned bestDistance = 3;
    for (std::size_t g = 0; g < gone.elements.size(); ++g) {
        const ShapeElement& candidate = reference.elements[gone.elements[g]];
        if (gone.paired[g] || candidate.parent != parent) {
            continue;
        }
        const unsigned distance = nameDistance(name, reference.names[candidate.name]);
        if (distance < bestDistance) {
            best = g;
            bestDistance = distance;
        }
    }
    return best;
}

// "<x> is new", with "; did you mean y?" when it may look for a close gone name and finds one,
// which it then pairs, so that name is not told as gone.
std::string newElementText(const XmlShape& reference, const XmlShape& now, std::size_t n,
                           const Matching& matching, bool suggest, GoneElements& gone) {
    std::string text = joined({"<", shownStep(now, n), "> is new"});
    if (!suggest) {
        return text;
    }
    const ShapeElement& e = now.elements[n];
    const std::uint32_t parent = e.parent == noShapeParent ? none : matching.match[e.parent];
    const std::size_t best = closestGone(reference, gone, parent, now.names[e.name]);
    if (best < gone.elements.size()) {
        gone.paired[best] = true;
        text +=
            joined({"; did you mean ",
                    shownName(reference.names[reference.elements[gone.elements[best]].name]), "?"});
    }
    return text;
}

// The later version's differences in document order: each new element, each changed text.
void tellNewAndChanged(const XmlShape& reference, const XmlShape& now, const Matching& matching,
                       GoneElements& gone, std::vector<Found>& found) {
    std::size_t next = 0; // into matching.added
    for (std::size_t n = 0; n < now.elements.size(); ++n) {
        if (next < matching.added.size() && matching.added[next] == n) {
            ++next;
            found.push_back(
                {now.elements[n].line, found.size(),
                 newElementText(reference, now, n, matching, next <= suggestionBudget, gone)});
            continue;
        }
        std::string text;
        if (matching.match[n] != none &&
            textDifference(reference, matching.match[n], now, n, text)) {
            found.push_back({now.elements[n].line, found.size(), std::move(text)});
        }
    }
}

// Each gone element no new one took as its misspelling, at the line of the parent that lost it;
// a root replaced, at the new root's.
void tellGone(const XmlShape& reference, const XmlShape& now, const Matching& matching,
              const GoneElements& gone, std::vector<Found>& found) {
    for (std::size_t g = 0; g < gone.elements.size(); ++g) {
        if (gone.paired[g]) {
            continue;
        }
        const ShapeElement& e = reference.elements[gone.elements[g]];
        const std::uint32_t line = e.parent == noShapeParent
                                       ? now.elements.front().line
                                       : now.elements[matching.counterpart[e.parent]].line;
        found.push_back({line, found.size(),
                         joined({"<", shownStep(reference, gone.elements[g]), "> is gone (line ",
                                 std::to_string(e.line), " before)"})});
    }
}

} // namespace

std::vector<ShapeDifference> shapeDifferences(const XmlShape& reference, const XmlShape& now) {
    if (reference.elements.empty() || now.elements.empty()) {
        return {};
    }
    const Matching matching = matchElements(reference, now);
    GoneElements gone;
    gone.elements = goneElements(reference, matching);
    gone.paired.assign(gone.elements.size(), false);
    std::vector<Found> found;
    tellNewAndChanged(reference, now, matching, gone, found);
    tellGone(reference, now, matching, gone, found);
    // In the later version's line order; at one line, in the order found.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.line < b.line; });
    std::vector<ShapeDifference> differences;
    differences.reserve(found.size());
    for (Found& f : found) {
        differences.push_back({f.line, std::move(f.text)});
    }
    return differences;
}

std::string shapeNoteText(std::string_view shown, const std::vector<ShapeDifference>& differences,
                          std::size_t most) {
    if (differences.empty()) {
        return {};
    }
    std::string text(shown);
    const std::size_t listed = std::min(differences.size(), most);
    for (std::size_t i = 0; i < listed; ++i) {
        text += joined({i == 0 ? " line " : "; line ", std::to_string(differences[i].line), ": ",
                        differences[i].text});
    }
    if (differences.size() > listed) {
        text += joined({"; and ", std::to_string(differences.size() - listed), " more"});
    }
    return text;
}
