#include "reload/notify.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "hook/nativecall.h"
#include "hook/textnatives.h"
#include "text/pieces.h"

namespace {

constexpr native::Native<void(const char*)> beginFeedText{0x202709F4C58A0424};
// Its arguments: 0, the notification does not blink; 1, it is kept in the player's message
// history too.
constexpr native::Native<std::int32_t(std::int32_t, std::int32_t)> postFeedTicker{
    0x2ED7843F8F801023};

} // namespace

int showNotification(const char* format, ...) {
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    // Bounded to the 511 bytes that fit with the terminator. The Windows C runtime formats it, as
    // the format attribute tells the compiler; MinGW's C++ mode would route vsnprintf to its own
    // formatter. The runtime answers -1 for a message that did not fit, and leaves it unterminated.
    const int length = _vsnprintf(message, sizeof message - 1, format, arguments);
    va_end(arguments);
    message[sizeof message - 1] = '\0';
    if (length < 0) {
        // Cut where no character or colour code is split, and say that something is missing.
        const std::size_t cut = cutPlace(std::string_view(message, sizeof message - 1),
                                         sizeof message - 1 - ellipsis.size());
        ellipsis.copy(message + cut, ellipsis.size());
        message[cut + ellipsis.size()] = '\0';
    }

    const TextPieces pieces = textPieces(message);
    native::call(beginFeedText, labelFor(pieces));
    addTextPieces(pieces);
    return native::call(postFeedTicker, 0, 1);
}
