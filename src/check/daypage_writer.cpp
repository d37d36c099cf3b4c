// The texts the day page is written in: its numbers, values, differences and hours, and HTML's
// escapes.
#include <charconv>

#include "check/daypage_parts.h"

namespace daypage {

// Minus zero compares equal to 0, so the test swaps it for plain zero and no "-0.0" comes from it.
// to_chars writes no terminating zero, so the text is appended up to result.ptr.
void appendNumber(std::string& out, double value, int decimals) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value == 0 ? 0.0 : value,
                                      std::chars_format::fixed, decimals);
    out.append(text, result.ptr);
}

std::string valueText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value == 0 ? 0.0 : value);
    return std::string(text, result.ptr);
}

std::string differenceText(double difference) {
    // Zero leaves early, since it takes no sign; minus zero ends here too.
    if (difference == 0) {
        return "0";
    }
    char text[64];
    // Six digits hide the rounding of a subtraction: 0.3 - 0.1 is 0.19999999999999998 as a double
    // and shows as "+0.2". to_chars writes a minus itself but no plus, hence the sign added below.
    const auto result =
        std::to_chars(text, text + sizeof text, difference, std::chars_format::general, 6);
    std::string shown(text, result.ptr);
    return difference > 0 ? "+" + shown : shown;
}

std::string hourText(std::size_t sample) {
    // Tested before the table of hours is read, which has no entry for such a sample.
    if (sample >= timecycleSampleCount) {
        return "value " + std::to_string(sample + 1);
    }
    const int hour = timecycleSampleHours[sample];
    // Piece by piece: GCC 12 warns, wrongly, of a literal put before a temporary.
    std::string text = hour < 10 ? "0" : "";
    text += std::to_string(hour);
    text += ":00";
    return text;
}

} // namespace daypage

std::string htmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the source, so the "&" of an escape just written is not escaped again: "a<b"
    // gives "a&lt;b".
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}
