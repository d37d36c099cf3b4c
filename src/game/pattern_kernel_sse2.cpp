// The scalar scan, and the vector scan on SSE2, which every x86-64 CPU has.
#include <emmintrin.h>

#include "game/pattern_kernel.h"

namespace {

struct Sse2 {
    using Vec = __m128i;
    static constexpr std::uint64_t width = 16;

    static Vec splat(std::uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
    static Vec load(const std::uint8_t* p) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    }
    static Vec loadUnaligned(const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static Vec equal(Vec a, Vec b) { return _mm_cmpeq_epi8(a, b); }
    static Vec both(Vec a, Vec b) { return _mm_and_si128(a, b); }
    static Vec either(Vec a, Vec b) { return _mm_or_si128(a, b); }
    static Vec zero() { return _mm_setzero_si128(); }
    static bool none(Vec v) { return _mm_movemask_epi8(v) == 0; }
    static std::uint64_t mask(Vec v) { return static_cast<std::uint16_t>(_mm_movemask_epi8(v)); }
};

} // namespace

std::uint64_t scanSpanScalar(const KernelPlan& plan, const std::uint8_t* base, std::uint64_t from,
                             std::uint64_t to) {
    return scanScalar(plan, base, from, to);
}

std::uint64_t scanSpanSse2(const KernelPlan& plan, const std::uint8_t* base, std::uint64_t from,
                           std::uint64_t to, bool cached) {
    return scanWithTraits<Sse2>(plan, base, from, to, cached);
}
