#include "reload/notify.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hook/scripthook.h"

namespace {

constexpr std::uint64_t beginFeedTextHash = 0x202709F4C58A0424;
constexpr std::uint64_t addTextComponentHash = 0x6C188BE134E074AA;
constexpr std::uint64_t postFeedTickerHash = 0x2ED7843F8F801023;

constexpr char textLabel[] = "STRING";

std::uint64_t addressWord(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address);
}

// A 32-bit argument travels in a cleared 64-bit word, so its upper half is always zero.
std::uint64_t integerWord(std::int32_t value) {
    return static_cast<std::uint32_t>(value);
}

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

    nativeInit(beginFeedTextHash);
    nativePush64(addressWord(textLabel));
    nativeCall();

    nativeInit(addTextComponentHash);
    nativePush64(addressWord(message));
    nativeCall();

    nativeInit(postFeedTickerHash);
    // 0: the notification does not blink; 1: it is kept in the player's message history too.
    nativePush64(integerWord(0));
    nativePush64(integerWord(1));
    const std::uint64_t* result = nativeCall();
    std::int32_t posted;
    std::memcpy(&posted, result, sizeof posted);
    return posted;
}
