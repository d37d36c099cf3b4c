// The batched scan's prefilter on AVX2: a nibble-shuffle multi-pattern filter of the kind known
// as Teddy. Each pattern owns one bit of the filter's bytes (its bucket; beyond eight patterns,
// buckets are shared) and is recognised by three consecutive bytes of its own, its fingerprint,
// which are looked up by their nibbles in shuffle tables, 64 positions at a time. Only positions
// that pass the filter are checked against the patterns of their buckets.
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
// The last byte is looked up by its low nibble alone: five shuffles instead of six for each
// position, and five tables leave the registers for two blocks at a time, which together make the
// filter a third faster for half again as many positions to check (one block in 200 of code).
// With one pattern to a bucket, the lookups together accept its first two bytes exactly.
struct NibbleTables {
    std::uint8_t low[fingerprintLength][32];
    std::uint8_t high[fingerprintLength - 1][32];
};

// A pattern of a batched scan, and where it stands in the region being scanned. Plain fields
// only: the filter is compiled for AVX2 and must not share out-of-line container code with the
// rest of the scanner (the batch keeps the storage its kernel plan reads).
struct BatchPattern {
    std::size_t index; // into the caller's patterns and results
    KernelPlan kernel;
    Fingerprint fingerprint;
    std::uint64_t end;   // one past the last offset of the region that leaves room for it
    std::uint64_t match; // its offset in the region once found; noMatch until then
};

// Filters fingerprint positions from `from` on, in blocks of 32 that start before `to`, for the
// patterns not yet found, pattern i in bucket i % bucketCount; a block at p reads the bytes
// [p, p + 34) of `base`. Stops after the first position where a pattern matched (setting its
// match), since the tables must then lose its bucket, and answers the position to go on from;
// without a match, a position at or past `to`.
std::uint64_t teddyFilterAvx2(const NibbleTables& tables, const std::uint8_t* base,
                              BatchPattern* const* patterns, std::size_t count, std::uint64_t from,
                              std::uint64_t to);
