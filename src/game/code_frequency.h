// How often each byte value occurs in x86-64 machine code, measured once over real compiled code
// by scripts/derive-code-frequency.py. Used to anchor pattern scans on their rarest bytes.
#pragma once

#include <cstdint>

// Each entry counts occurrences per codeByteFrequencyScale bytes of code; none is 0.
inline constexpr std::uint32_t codeByteFrequencyScale = 1u << 24;
extern const std::uint32_t codeByteFrequency[256];
