// A text laid out as the game takes it: the game keeps at most 99 bytes of one text component,
// and a text command takes one component for each "~a~" slot of its label. A longer text goes in
// pieces, each cut where it splits no UTF-8 character and no inline code ("~r~", "~n~", ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t pieceBytes = 99;
// The slots of the label with the most of them that the plugin uses.
inline constexpr std::size_t mostPieces = 10;
// What ends a text shortened to fit.
inline constexpr std::string_view ellipsis = "...";

// Where `text` may be cut so that at most `most` bytes of it stay: the last place at or before
// `most` that splits no UTF-8 character and no inline code. The whole length when it fits. An
// inline code is "~", up to 30 letters, digits or "_", and "~" (or the text's end, so that a code
// a cut text ends in is kept whole too); any other "~" is a character of its own. Never 0 for a
// longer text when `most` is at least longestCode.
inline constexpr std::size_t longestCode = 32;
std::size_t cutPlace(std::string_view text, std::size_t most);

// The pieces of one text, each zero-terminated in `bytes`, so that each is a component the game
// keeps whole. A text that would need more than mostPieces is cut in its last piece at a place
// cutPlace gives and ends in "..." there.
struct TextPieces {
    std::size_t count = 0;  // at least 1: an empty text is one empty piece
    bool shortened = false; // the text did not fit and ends in "..."
    std::uint16_t start[mostPieces] = {};
    char bytes[mostPieces * (pieceBytes + 1)];

    const char* operator[](std::size_t index) const { return bytes + start[index]; }
};

TextPieces textPieces(std::string_view text);
