#include "reload/xmlcomments.h"

#include <algorithm>
#include <cstring>

namespace {

// The text as units of one character of markup each: bytes in the 8-bit encodings (in UTF-8 no
// byte of a longer character is ASCII), 16-bit units in UTF-16.
class Units {
  public:
    Units(const unsigned char* bytes, std::size_t size, XmlEncoding encoding, std::size_t start)
        : bytes_(bytes + start), start_(start),
          wide_(encoding == XmlEncoding::utf16le || encoding == XmlEncoding::utf16be),
          bigEndian_(encoding == XmlEncoding::utf16be), count_((size - start) / (wide_ ? 2 : 1)) {}

    std::size_t count() const { return count_; }

    // The unit at `at` as an ASCII character, or a byte of 0x80 and up (never markup) for any
    // other in UTF-16.
    char at(std::size_t at) const {
        if (!wide_) {
            return static_cast<char>(bytes_[at]);
        }
        const unsigned char* unit = bytes_ + 2 * at;
        const unsigned high = bigEndian_ ? unit[0] : unit[1];
        const unsigned low = bigEndian_ ? unit[1] : unit[0];
        return static_cast<char>(high == 0 && low < 0x80 ? low : 0x80);
    }

    bool startsWith(std::size_t at, std::string_view text) const {
        if (text.size() > count_ - std::min(at, count_)) {
            return false;
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (this->at(at + i) != text[i]) {
                return false;
            }
        }
        return true;
    }

    // The first `c` at or after `from`, or count().
    std::size_t find(std::size_t from, char c) const {
        if (from >= count_) {
            return count_;
        }
        if (!wide_) {
            const void* found = std::memchr(bytes_ + from, c, count_ - from);
            return found == nullptr ? count_ : static_cast<const unsigned char*>(found) - bytes_;
        }
        while (from < count_ && at(from) != c) {
            ++from;
        }
        return from;
    }

    // The first `text` at or after `from`, or count().
    std::size_t find(std::size_t from, std::string_view text) const {
        for (std::size_t at = find(from, text[0]); at < count_; at = find(at + 1, text[0])) {
            if (startsWith(at, text)) {
                return at;
            }
        }
        return count_;
    }

    std::size_t byteOffset(std::size_t at) const { return start_ + at * (wide_ ? 2 : 1); }

  private:
    const unsigned char* bytes_;
    std::size_t start_;
    bool wide_;
    bool bigEndian_;
    std::size_t count_;
};

// One walk over the markup: where each construct ends, the comments' hyphens noted on the way.
// A construct that never ends ends the walk: what follows it is inside it.
class Walk {
  public:
    explicit Walk(const Units& text) : text_(text), end_(text.count()) {}

    std::vector<std::size_t> hyphens() {
        for (std::size_t at = 0; (at = text_.find(at, '<')) < end_;) {
            if (text_.startsWith(at, "<!--")) {
                at = comment(at);
            } else if (text_.startsWith(at, "<![CDATA[")) {
                at = past(at + 9, "]]>");
            } else if (text_.startsWith(at, "<?")) {
                at = past(at + 2, "?>");
            } else if (text_.startsWith(at, "<!")) {
                at = declaration(at + 2);
            } else {
                at = tag(at + 1);
            }
        }
        return std::move(hyphens_);
    }

  private:
    // From the "<!--" at `at` to the first "-->" after it: each hyphen followed by another, and
    // the one before "-->", noted.
    std::size_t comment(std::size_t at) {
        const std::size_t close = text_.find(at + 4, "-->");
        if (close == end_) {
            return end_;
        }
        for (std::size_t i = text_.find(at + 4, '-'); i < close; i = text_.find(i + 1, '-')) {
            if (i + 1 == close || text_.at(i + 1) == '-') {
                hyphens_.push_back(text_.byteOffset(i));
            }
        }
        return close + 3;
    }

    std::size_t past(std::size_t from, std::string_view closing) const {
        const std::size_t close = text_.find(from, closing);
        return close == end_ ? end_ : close + closing.size();
    }

    // Past the value quoted at `at`, or past the unit at `at` when it is no quote.
    std::size_t quoted(std::size_t at) const {
        const char quote = text_.at(at);
        if (quote != '"' && quote != '\'') {
            return at + 1;
        }
        const std::size_t close = text_.find(at + 1, quote);
        return close == end_ ? end_ : close + 1;
    }

    // A start or end tag, to its ">" outside the attribute values.
    std::size_t tag(std::size_t from) const {
        std::size_t at = from;
        while (at < end_ && text_.at(at) != '>') {
            at = quoted(at);
        }
        return std::min(end_, at + 1);
    }

    // A DOCTYPE (or another "<!" declaration), to its ">" outside its internal subset and the
    // literals; the subset's comments are comments too, its processing instructions skipped.
    std::size_t declaration(std::size_t from) {
        std::size_t depth = 0;
        std::size_t at = from;
        while (at < end_) {
            const char c = text_.at(at);
            if (c == '<' && text_.startsWith(at, "<!--")) {
                at = comment(at);
            } else if (c == '<' && text_.startsWith(at, "<?")) {
                at = past(at + 2, "?>");
            } else if (c == '>' && depth == 0) {
                return at + 1;
            } else {
                depth += c == '[' ? 1 : 0;
                depth -= c == ']' && depth > 0 ? 1 : 0;
                at = quoted(at);
            }
        }
        return end_;
    }

    const Units& text_;
    std::size_t end_;
    std::vector<std::size_t> hyphens_;
};

} // namespace

std::vector<std::size_t> commentHyphens(const unsigned char* bytes, std::size_t size,
                                        XmlEncoding encoding, std::size_t start) {
    const Units text(bytes, size, encoding, std::min(start, size));
    return Walk(text).hyphens();
}

void blankCommentHyphens(unsigned char* bytes, XmlEncoding encoding,
                         const std::vector<std::size_t>& hyphens) {
    // In UTF-16 the hyphen's low byte becomes a space's; its high byte is zero for both.
    const std::size_t low = encoding == XmlEncoding::utf16be ? 1 : 0;
    for (const std::size_t at : hyphens) {
        bytes[at + low] = ' ';
    }
}

std::string commentNoteText(std::string_view shown, unsigned line) {
    return std::string(shown) + " line " + std::to_string(line) +
           ": -- inside a comment; the game reads it";
}
