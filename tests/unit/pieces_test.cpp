// A text in the pieces the game keeps whole: at most 99 bytes each, cut between UTF-8 characters
// and outside inline codes, at most ten, and a text that needs more shortened with "...".
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "text/pieces.h"

namespace {

std::vector<std::string> piecesOf(const std::string& text) {
    const TextPieces pieces = textPieces(text);
    std::vector<std::string> all;
    for (std::size_t i = 0; i < pieces.count; ++i) {
        all.emplace_back(pieces[i]);
    }
    return all;
}

std::string a(std::size_t count) {
    return std::string(count, 'a');
}

const std::string e = "\xC3\xA9";             // two bytes in UTF-8
const std::string smile = "\xF0\x9F\x98\x80"; // four

TEST(TextPieces, CutWhereNoCharacterOrCodeIsSplit) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"empty", "", {""}},
        {"99 bytes: one piece", a(99), {a(99)}},
        {"100 bytes: two", a(100), {a(99), "a"}},
        {"a character of two bytes across byte 99", a(98) + e + "b", {a(98), e + "b"}},
        {"a character of four bytes across byte 99", a(97) + smile, {a(97), smile}},
        {"a code across byte 99", a(97) + "~r~b", {a(97), "~r~b"}},
        {"a code that ends at byte 99", a(96) + "~w~", {a(96) + "~w~"}},
        {"a code at the very end, one byte past", a(97) + "~w~", {a(97), "~w~"}},
        {"a long code across byte 99", a(90) + "~HUD_COLOUR_RED~b", {a(90), "~HUD_COLOUR_RED~b"}},
        {"a lone tilde is a character of its own", a(98) + "~ b", {a(98) + "~", " b"}},
        {"a tilde of 31 letters on opens no code",
         a(98) + "~" + a(31) + "~",
         {a(98) + "~", a(31) + "~"}},
        {"a code the text ends in before it closes", a(97) + "~HUD", {a(97), "~HUD"}},
        {"a stray continuation byte is a character", a(98) + "\x80\x80", {a(98) + "\x80", "\x80"}},
        {"ten pieces fit",
         a(990),
         {a(99), a(99), a(99), a(99), a(99), a(99), a(99), a(99), a(99), a(99)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(piecesOf(c.text), c.pieces) << c.name;
        EXPECT_FALSE(textPieces(c.text).shortened) << c.name;
    }
}

TEST(TextPieces, ATextThatNeedsMoreThanTenEndsInAnEllipsisOutsideAnyCode) {
    const struct {
        const char* name;
        std::string rest; // after nine full pieces
        std::string last;
    } cases[] = {
        {"eleven pieces", a(100), a(96) + "..."},
        {"a code across the shortening place", a(95) + "~r~" + a(10), a(95) + "..."},
        {"a character across it", a(95) + e + a(10), a(95) + "..."},
    };
    for (const auto& c : cases) {
        const TextPieces pieces = textPieces(a(9 * 99) + c.rest);
        ASSERT_EQ(pieces.count, mostPieces) << c.name;
        EXPECT_TRUE(pieces.shortened) << c.name;
        EXPECT_EQ(std::string(pieces[9]), c.last) << c.name;
        EXPECT_EQ(std::string(pieces[8]), a(99)) << c.name;
    }
}

TEST(TextPieces, CutPlaceKeepsAWholeTextAndNeverSplitsAtTheLimit) {
    EXPECT_EQ(cutPlace(a(511), 511), 511u);
    EXPECT_EQ(cutPlace(a(512), 508), 508u);
    EXPECT_EQ(cutPlace(a(507) + "~r~" + a(10), 508), 507u);
    EXPECT_EQ(cutPlace(a(506) + smile + a(10), 508), 506u);
}

// Texts made of tokens whose edges are exactly the places a cut may fall, against the rule: each
// piece fits, the pieces give back the text (or its start and "..."), every cut falls on an edge
// and no piece could have taken the next token as well.
TEST(TextPieces, RandomTextsOfCodesAndCharacters) {
    const std::vector<std::string> tokens = {
        "a", " ", e, smile, "~r~", "~w~", "~ ", "~HUD_COLOUR_RED~", "\xE2\x82\xAC"};
    std::mt19937 random(20240527);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        std::vector<std::size_t> edges = {0};
        const std::size_t length = random() % 1200;
        while (text.size() < length) {
            const std::string& token = tokens[random() % tokens.size()];
            if (token == "~ ") {
                edges.push_back(text.size() + 1); // a lone "~" is a character of its own
            }
            text += token;
            edges.push_back(text.size());
        }
        const TextPieces pieces = textPieces(text);
        std::string joined;
        for (std::size_t i = 0; i < pieces.count; ++i) {
            const std::string piece = pieces[i];
            ASSERT_LE(piece.size(), pieceBytes) << text;
            const bool last = i + 1 == pieces.count;
            const std::string kept =
                last && pieces.shortened ? piece.substr(0, piece.size() - ellipsis.size()) : piece;
            joined += kept;
            const auto edge = std::find(edges.begin(), edges.end(), joined.size());
            ASSERT_NE(edge, edges.end()) << "a cut inside a token of " << text;
            if (!last || pieces.shortened) {
                const std::size_t room =
                    pieces.shortened && last ? pieceBytes - ellipsis.size() : pieceBytes;
                ASSERT_NE(edge + 1, edges.end()) << text;
                ASSERT_GT(*(edge + 1) - (joined.size() - kept.size()), room) << text;
            }
        }
        ASSERT_LE(pieces.count, mostPieces);
        if (pieces.shortened) {
            ASSERT_EQ(text.compare(0, joined.size(), joined), 0) << text;
            ASSERT_LT(joined.size(), text.size());
        } else {
            ASSERT_EQ(joined, text);
        }
    }
}

} // namespace
