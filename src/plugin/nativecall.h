// Calling one of the game's natives through the hook: every argument is one 64-bit word, a
// 32-bit value in the low half of a cleared word (a float as its bits there), a pointer as its
// address.
#pragma once

#include <cstdint>
#include <cstring>

#include "hook/scripthook.h"

namespace native {

inline std::uint64_t word(std::uint32_t value) {
    return value;
}
inline std::uint64_t word(std::int32_t value) {
    return static_cast<std::uint32_t>(value);
}
inline std::uint64_t word(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline std::uint64_t word(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address);
}

// The result block, valid until the next native call.
template <typename... Arguments> std::uint64_t* call(std::uint64_t hash, Arguments... arguments) {
    nativeInit(hash);
    (nativePush64(word(arguments)), ...);
    return nativeCall();
}

} // namespace native
