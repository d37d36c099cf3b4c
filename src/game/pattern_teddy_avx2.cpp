// This file alone besides the AVX2 scan kernel is compiled with -mavx2.
#include "game/pattern_teddy.h"

#include <immintrin.h>

#include "game/pattern_kernel.h"

namespace {

// Checks every pending pattern whose bucket is in `buckets` for a match where its fingerprint
// would begin at `position`. True when one of them matched.
bool resolveAt(const std::uint8_t* base, TeddyPattern* pending, std::size_t count,
               std::uint64_t position, unsigned buckets) {
    bool resolved = false;
    for (std::size_t i = 0; i < count; ++i) {
        TeddyPattern& p = pending[i];
        if ((buckets >> (i % bucketCount) & 1) == 0 || p.found || position < p.fingerprintStart) {
            continue;
        }
        const std::uint64_t start = position - p.fingerprintStart;
        if (start < p.end && matchesAt(p.plan, base + start)) {
            p.found = true;
            p.match = start;
            resolved = true;
        }
    }
    return resolved;
}

[[gnu::always_inline]] inline __m256i fingerprintHits(const __m256i* low, const __m256i* high,
                                                      __m256i nibble, const std::uint8_t* at) {
    __m256i hits = _mm256_set1_epi8(-1);
#pragma GCC unroll 3
    for (int j = 0; j < fingerprintLength; ++j) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + j));
        const __m256i lows = _mm256_and_si256(bytes, nibble);
        const __m256i highs = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
        hits = _mm256_and_si256(hits, _mm256_and_si256(_mm256_shuffle_epi8(low[j], lows),
                                                       _mm256_shuffle_epi8(high[j], highs)));
    }
    return hits;
}

// Resolves the positions of one block of filter hits, given as the bucket bits of each of its
// 32 positions, in order; true, with the position to go on from, after the first where a pattern
// matched. The hits come stored rather than as a vector argument, which this compiler cannot
// pass to an outlined function with the stack alignment Windows gives it.
bool resolveHits(const std::uint8_t* base, TeddyPattern* pending, std::size_t count,
                 std::uint64_t position, const std::uint8_t* buckets, std::uint32_t where,
                 std::uint64_t& resume) {
    while (where != 0) {
        const auto k = static_cast<unsigned>(__builtin_ctz(where));
        if (resolveAt(base, pending, count, position + k, buckets[k])) {
            resume = position + k + 1;
            return true;
        }
        where &= where - 1;
    }
    return false;
}

} // namespace

std::uint64_t teddyFilterAvx2(const NibbleTables& t, const std::uint8_t* base,
                              TeddyPattern* pending, std::size_t count, std::uint64_t from,
                              std::uint64_t to, bool& matched) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i low[fingerprintLength];
    __m256i high[fingerprintLength];
#pragma GCC unroll 3
    for (int j = 0; j < fingerprintLength; ++j) {
        low[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.low[j]));
        high[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.high[j]));
    }
    matched = false;
    std::uint64_t o = from;
    for (; o < to; o += 32) {
        const __m256i hits = fingerprintHits(low, high, nibble, base + o);
        if (_mm256_testz_si256(hits, hits)) {
            continue;
        }
        std::uint8_t buckets[32];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(buckets), hits);
        const auto where = ~static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(hits, _mm256_setzero_si256())));
        std::uint64_t resume = 0;
        if (resolveHits(base, pending, count, o, buckets, where, resume)) {
            matched = true;
            return resume;
        }
    }
    return o;
}
