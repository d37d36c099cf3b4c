// The batched scan's prefilter on AVX2: a nibble-shuffle multi-pattern filter of the kind known
// as Teddy. Each pattern owns one bit of the filter's bytes (its bucket; beyond eight patterns,
// buckets are shared) and is recognised by three consecutive bytes of its own, its fingerprint,
// which are looked up by their low and high nibbles in shuffle tables, 32 positions at a time.
// Only positions that pass the filter are checked against the patterns of their buckets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/pattern_plan.h"

inline constexpr int fingerprintLength = 3;
inline constexpr int bucketCount = 8;

struct Fingerprint {
    std::uint64_t start; // in the pattern
    bool fixed[fingerprintLength];
    std::uint8_t value[fingerprintLength];
};

// For fingerprint byte j, bit b of low[j][n] is set when bucket b accepts a byte whose low nibble
// is n, likewise high[j] for the high nibble; each table appears twice, once per 128-bit lane.
// With one pattern to a bucket, the two lookups together accept exactly its byte.
struct NibbleTables {
    std::uint8_t low[fingerprintLength][32];
    std::uint8_t high[fingerprintLength][32];
};

// A pattern the filter is still looking for; pattern i of the array is in bucket i % bucketCount.
struct TeddyPattern {
    KernelPlan plan;
    std::uint64_t end; // one past the last offset that leaves room for the pattern
    std::uint64_t fingerprintStart;
    bool found;
    std::uint64_t match; // its offset, once found
};

// Filters fingerprint positions from `from` on, in blocks of 32 that start before `to`; a block
// at p reads the bytes [p, p + 34) of `base`. Stops after the first position where a pattern
// matched (marking it found), since the tables must then lose its bucket, and answers the
// position to go on from; `matched` tells whether it stopped for that reason.
std::uint64_t teddyFilterAvx2(const NibbleTables& tables, const std::uint8_t* base,
                              TeddyPattern* pending, std::size_t count, std::uint64_t from,
                              std::uint64_t to, bool& matched);
