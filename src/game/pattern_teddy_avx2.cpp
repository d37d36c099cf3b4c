// This file alone besides the AVX2 scan kernel is compiled with -mavx2.
#include "game/pattern_teddy.h"

#include <immintrin.h>

#include "game/pattern_kernel.h"

namespace {

// Checks every pattern not yet found whose bucket is in `buckets` for a match where its
// fingerprint would begin at `position`. True when one of them matched.
bool resolveAt(const std::uint8_t* base, BatchPattern* const* patterns, std::size_t count,
               std::uint64_t position, unsigned buckets) {
    bool resolved = false;
    for (std::size_t i = 0; i < count; ++i) {
        BatchPattern& p = *patterns[i];
        if ((buckets >> (i % bucketCount) & 1) == 0 || p.match != noMatch ||
            position < p.fingerprint.start) {
            continue;
        }
        const std::uint64_t start = position - p.fingerprint.start;
        if (start < p.end && matchesAt(p.kernel, base + start)) {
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
        __m256i accepted = _mm256_shuffle_epi8(low[j], _mm256_and_si256(bytes, nibble));
        if (j < fingerprintLength - 1) {
            const __m256i highs = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
            accepted = _mm256_and_si256(accepted, _mm256_shuffle_epi8(high[j], highs));
        }
        hits = _mm256_and_si256(hits, accepted);
    }
    return hits;
}

// Resolves the positions of one block of filter hits, given as the bucket bits of each of its
// 32 positions, in order; true, with the position to go on from, after the first where a pattern
// matched. The hits come stored rather than as a vector argument, which this compiler cannot
// pass to an outlined function with the stack alignment Windows gives it.
bool resolveHits(const std::uint8_t* base, BatchPattern* const* patterns, std::size_t count,
                 std::uint64_t position, const std::uint8_t* buckets, std::uint32_t where,
                 std::uint64_t& resume) {
    while (where != 0) {
        const auto k = static_cast<unsigned>(__builtin_ctz(where));
        if (resolveAt(base, patterns, count, position + k, buckets[k])) {
            resume = position + k + 1;
            return true;
        }
        where &= where - 1;
    }
    return false;
}

[[gnu::always_inline]] inline bool resolveBlock(__m256i hits, const std::uint8_t* base,
                                                BatchPattern* const* patterns, std::size_t count,
                                                std::uint64_t position, std::uint64_t& resume) {
    if (_mm256_testz_si256(hits, hits)) {
        return false;
    }
    std::uint8_t buckets[32];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(buckets), hits);
    const auto where = ~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(hits, _mm256_setzero_si256())));
    return resolveHits(base, patterns, count, position, buckets, where, resume);
}

} // namespace

std::uint64_t teddyFilterAvx2(const NibbleTables& t, const std::uint8_t* base,
                              BatchPattern* const* patterns, std::size_t count, std::uint64_t from,
                              std::uint64_t to) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i low[fingerprintLength];
    __m256i high[fingerprintLength - 1];
#pragma GCC unroll 3
    for (int j = 0; j < fingerprintLength; ++j) {
        low[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.low[j]));
        if (j < fingerprintLength - 1) {
            high[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.high[j]));
        }
    }
    std::uint64_t o = from;
    std::uint64_t resume = 0;
    // Two blocks to a step, tested together: in code, neither has a hit in all but one step of
    // a hundred.
    for (; o < to && to - o > 32; o += 64) {
        const __m256i first = fingerprintHits(low, high, nibble, base + o);
        const __m256i second = fingerprintHits(low, high, nibble, base + o + 32);
        const __m256i either = _mm256_or_si256(first, second);
        if (_mm256_testz_si256(either, either)) {
            continue;
        }
        if (resolveBlock(first, base, patterns, count, o, resume) ||
            resolveBlock(second, base, patterns, count, o + 32, resume)) {
            return resume;
        }
    }
    if (o < to) {
        if (resolveBlock(fingerprintHits(low, high, nibble, base + o), base, patterns, count, o,
                         resume)) {
            return resume;
        }
        o += 32;
    }
    return o;
}
