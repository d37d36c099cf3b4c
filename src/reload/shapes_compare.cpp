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
    // The later version's names as the reference numbers them. A version saved again usually
    // meets its names in the same order, and its elements in the same places: both are taken
    // as they are where they match, and looked up only where they do not.
    constexpr std::uint32_t none = noShapeParent;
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
    std::unordered_map<StepKey, std::uint32_t, StepKeyHash> index;
    const auto lookUp = [&](const StepKey& key) {
        if (index.empty()) {
            index.reserve(reference.elements.size());
            for (std::size_t r = 0; r < reference.elements.size(); ++r) {
                const ShapeElement& e = reference.elements[r];
                index.emplace(StepKey{e.parent, e.name, e.ordinal}, static_cast<std::uint32_t>(r));
            }
        }
        const auto at = index.find(key);
        return at == index.end() ? none : at->second;
    };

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
        const StepKey key{parent, nameOf[e.name], e.ordinal};
        std::uint32_t same = none;
        if (key.name != none) {
            const ShapeElement* at =
                n < reference.elements.size() ? &reference.elements[n] : nullptr;
            same = at != nullptr && at->parent == key.parent && at->name == key.name &&
                           at->ordinal == key.ordinal
                       ? static_cast<std::uint32_t>(n)
                       : lookUp(key);
        }
        if (same == none) {
            added.push_back(n);
            continue;
        }
        match[n] = same;
        counterpart[same] = static_cast<std::uint32_t>(n);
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
            std::string text = joined({"<", shownStep(now, n), "> is new"});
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
                    text += joined({"; did you mean ",
                                    shownName(reference.names[reference.elements[gone[best]].name]),
                                    "?"});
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
                         joined({"<", shownStep(reference, gone[g]), "> is gone (line ",
                                 std::to_string(e.line), " before)"})});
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
