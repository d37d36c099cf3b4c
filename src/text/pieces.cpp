#include "text/pieces.h"

#include <algorithm>

namespace {

constexpr std::size_t longestCodeName = longestCode - 2;
// So that every piece holds something and the splitting ends.
static_assert(pieceBytes - ellipsis.size() >= longestCode);

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool isCodeName(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The bytes of the UTF-8 character at `at`, as encoding.h's charactersOf counts them: a stray
// byte is one of its own.
std::size_t characterLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size() || !isContinuation(text[at + i])) {
            return i;
        }
    }
    return length;
}

// Where the inline code that begins at `at` ends, or `at` when none begins there.
std::size_t codeEnd(std::string_view text, std::size_t at) {
    if (text[at] != '~') {
        return at;
    }
    std::size_t end = at + 1;
    while (end < text.size() && end - at <= longestCodeName && isCodeName(text[end])) {
        ++end;
    }
    if (end == text.size()) {
        return end;
    }
    return text[end] == '~' ? end + 1 : at;
}

} // namespace

std::size_t cutPlace(std::string_view text, std::size_t most) {
    if (text.size() <= most) {
        return text.size();
    }
    // From the start, so that each "~" is known to open a code, close one or stand alone.
    std::size_t cut = 0;
    for (std::size_t at = 0, whole = 0; at <= most; ++at) {
        if (at < whole) {
            continue; // inside a character or a code begun before
        }
        cut = at;
        whole = std::max(at + characterLength(text, at), codeEnd(text, at));
    }
    return cut;
}

TextPieces textPieces(std::string_view text) {
    TextPieces pieces;
    std::size_t used = 0;
    const auto add = [&](std::string_view piece, std::string_view end) {
        pieces.start[pieces.count++] = static_cast<std::uint16_t>(used);
        used += piece.copy(pieces.bytes + used, piece.size());
        used += end.copy(pieces.bytes + used, end.size());
        pieces.bytes[used++] = '\0';
    };
    while (true) {
        if (pieces.count + 1 == mostPieces && text.size() > pieceBytes) {
            add(text.substr(0, cutPlace(text, pieceBytes - ellipsis.size())), ellipsis);
            pieces.shortened = true;
            return pieces;
        }
        const std::size_t cut = cutPlace(text, pieceBytes);
        add(text.substr(0, cut), {});
        text.remove_prefix(cut);
        if (text.empty()) {
            return pieces;
        }
    }
}
