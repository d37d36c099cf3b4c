// Calling the game's natives through the hook, the one way the plugin does: nativeInit with the
// native's hash, one nativePush64 per argument in order, then nativeCall. A native is declared once
// with its hash and its types, and a call converts its arguments to exactly those, so every word
// pushed is one of these: a 32-bit integer in the low half of a cleared 64-bit word (so -1 is
// 0x00000000FFFFFFFF, never sign-extended), a float's bits there, an address as its full value.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "hook/scripthook.h"

namespace native {

template <typename Signature> struct Native;

// One of the game's natives: its hash, and what it takes and answers in its signature.
template <typename Result, typename... Parameters> struct Native<Result(Parameters...)> {
    std::uint64_t hash;
};

inline std::uint64_t word(std::int32_t value) {
    return static_cast<std::uint32_t>(value);
}
inline std::uint64_t word(std::uint32_t value) {
    return value;
}
inline std::uint64_t word(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline std::uint64_t word(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address);
}

// The types a native's arguments may have: each is one of the words above.
template <typename T>
inline constexpr bool isWordType =
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> ||
    std::is_same_v<T, float> || std::is_pointer_v<T>;

// Calls the native and answers its result: for a 32-bit integer, the first 32 bits of the call's
// result block. Script context only.
template <typename Result, typename... Parameters>
Result call(Native<Result(Parameters...)> native, std::type_identity_t<Parameters>... arguments) {
    static_assert((isWordType<Parameters> && ...), "an argument the hook cannot take as one word");
    static_assert(std::is_void_v<Result> || std::is_same_v<Result, std::int32_t>,
                  "a result read as other than a 32-bit integer");
    nativeInit(native.hash);
    (nativePush64(word(arguments)), ...);
    [[maybe_unused]] const std::uint64_t* result = nativeCall();
    if constexpr (!std::is_void_v<Result>) {
        Result value;
        std::memcpy(&value, result, sizeof value);
        return value;
    }
}

} // namespace native
