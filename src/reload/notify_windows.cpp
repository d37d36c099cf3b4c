#include "reload/notify.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "hook/nativecall.h"
#include "hook/textnatives.h"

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
    // Bounded: a longer message is cut to the 511 characters that fit with the terminator. The
    // Windows C runtime formats it, as the format attribute tells the compiler; MinGW's C++ mode
    // would route vsnprintf to its own formatter. The runtime leaves a cut message unterminated.
    _vsnprintf(message, sizeof message - 1, format, arguments);
    va_end(arguments);
    message[sizeof message - 1] = '\0';

    native::call(beginFeedText, textLabel);
    native::call(addTextComponentSubstringPlayerName, message);
    return native::call(postFeedTicker, 0, 1);
}
