// The vector scan on AVX2. This file alone is compiled with -mavx2, and only called where the
// CPU has AVX2.
#include <immintrin.h>

#include "game/pattern_kernel.h"

namespace {

struct Avx2 {
    using Vec = __m256i;
    static constexpr std::uint64_t width = 32;

    static Vec splat(std::uint8_t v) { return _mm256_set1_epi8(static_cast<char>(v)); }
    static Vec load(const std::uint8_t* p) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
    }
    static Vec loadUnaligned(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static Vec equal(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
    static Vec both(Vec a, Vec b) { return _mm256_and_si256(a, b); }
    static Vec either(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    static Vec zero() { return _mm256_setzero_si256(); }
    static bool none(Vec v) { return _mm256_testz_si256(v, v) != 0; }
    static std::uint64_t mask(Vec v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
};

} // namespace

std::uint64_t scanSpanAvx2(const KernelPlan& plan, const std::uint8_t* base, std::uint64_t from,
                           std::uint64_t to, bool cached) {
    return scanWithTraits<Avx2>(plan, base, from, to, cached);
}
