// The single-pattern scan, written once over a vector width. Each instruction set has a source
// file of its own, compiled for that set alone, which includes this file with its traits type:
//   Vec                  the vector type
//   width                bytes (offsets) per vector
//   splat, load (aligned), loadUnaligned, equal, both (and), either (or), zero, none, mask
// Everything here has internal linkage, so that the linker cannot take a copy compiled for AVX2
// for the SSE2 scan, and nothing here calls library code for the same reason.
#pragma once

#include <cstdint>

#include "game/pattern_plan.h"

namespace {

[[gnu::always_inline]] inline bool restMatches(const KernelPlan& plan, const std::uint8_t* at) {
    for (const FixedByte* b = plan.rest; b != plan.restEnd; ++b) {
        if (at[b->offset] != b->value) {
            return false;
        }
    }
    return true;
}

inline bool matchesAt(const KernelPlan& plan, const std::uint8_t* at) {
    for (int k = 0; k < plan.anchorCount; ++k) {
        if (at[plan.anchors[k].offset] != plan.anchors[k].value) {
            return false;
        }
    }
    return restMatches(plan, at);
}

// The lowest of `candidates` (bit i standing for offset + i, every anchor holding there) where
// the whole pattern matches.
inline std::uint64_t firstVerified(const KernelPlan& plan, const std::uint8_t* base,
                                   std::uint64_t offset, std::uint64_t candidates) {
    while (candidates != 0) {
        const std::uint64_t at = offset + static_cast<std::uint64_t>(__builtin_ctzll(candidates));
        if (restMatches(plan, base + at)) {
            return at;
        }
        candidates &= candidates - 1;
    }
    return noMatch;
}

inline std::uint64_t scanScalar(const KernelPlan& plan, const std::uint8_t* base,
                                std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t o = from; o < to; ++o) {
        if (matchesAt(plan, base + o)) {
            return o;
        }
    }
    return noMatch;
}

// The vector scans stream through the range with aligned loads of the first anchor's bytes, as
// memchr does, eight vectors to a step, and compare both anchors on every vector: the step's one
// branch is taken only where both hold, rarely enough to be predicted. Branching on the first
// anchor alone before loading the second costs more than the second load saves: in x86-64 code
// even the rarest byte of a signature turns up in one step of every four to eight, and each
// mispredicted branch also throws away the loads issued behind it. A scan that streams from memory
// prefetches this far ahead, which keeps more reads in flight than the hardware prefetcher does
// alone; at a quarter of the distance the prefetches come too late and cost more than they save.
constexpr int vectorsPerStep = 8;
constexpr std::uint64_t prefetchDistance = 8192;

template <typename V, int K>
[[gnu::always_inline]] inline typename V::Vec anchored(typename V::Vec hits, typename V::Vec second,
                                                       const std::uint8_t* secondAt) {
    if constexpr (K == 1) {
        return hits;
    } else {
        return V::both(hits, V::equal(V::loadUnaligned(secondAt), second));
    }
}

// Bit k is set where both anchors hold at offset o + k; no alignment needed.
template <typename V, int K>
[[gnu::always_inline]] inline std::uint64_t hitsAt(typename V::Vec first, typename V::Vec second,
                                                   const std::uint8_t* firstAt,
                                                   const std::uint8_t* secondAt, std::uint64_t o) {
    return V::mask(
        anchored<V, K>(V::equal(V::loadUnaligned(firstAt + o), first), second, secondAt + o));
}

template <typename V, int K, bool Prefetch>
std::uint64_t scanVectors(const KernelPlan& plan, const std::uint8_t* base, std::uint64_t from,
                          std::uint64_t to) {
    using Vec = typename V::Vec;
    constexpr std::uint64_t w = V::width;
    // The candidate masks of this many vectors fill one 64-bit word.
    constexpr int vectorsPerWord = static_cast<int>(64 / w);
    if (to - from < w) {
        return scanScalar(plan, base, from, to);
    }
    const Vec first = V::splat(plan.anchors[0].value);
    const Vec second = V::splat(plan.anchors[K - 1].value);
    const std::uint8_t* firstAt = base + plan.anchors[0].offset;
    const std::uint8_t* secondAt = base + plan.anchors[K - 1].offset;
    // One unaligned vector, then offsets whose first-anchor byte is aligned; the two overlap by
    // fewer than a vector's offsets, which cannot match the second time either.
    std::uint64_t at =
        firstVerified(plan, base, from, hitsAt<V, K>(first, second, firstAt, secondAt, from));
    if (at != noMatch) {
        return at;
    }
    std::uint64_t o = from + w - reinterpret_cast<std::uintptr_t>(firstAt + from) % w;
    for (; to - o >= w * vectorsPerStep; o += w * vectorsPerStep) {
        if constexpr (Prefetch) {
            // Never past the last first-anchor byte that a candidate can have.
#pragma GCC unroll 4
            for (std::uint64_t line = 0; line < w * vectorsPerStep; line += 64) {
                const std::uint64_t ahead = o + line + prefetchDistance;
                __builtin_prefetch(firstAt + (ahead < to - 1 ? ahead : to - 1), 0, 3);
            }
        }
        Vec h[vectorsPerStep];
        Vec any = V::zero();
#pragma GCC unroll 8
        for (int i = 0; i < vectorsPerStep; ++i) {
            h[i] = anchored<V, K>(V::equal(V::load(firstAt + o + w * i), first), second,
                                  secondAt + o + w * i);
            any = V::either(any, h[i]);
        }
        if (V::none(any)) {
            continue;
        }
#pragma GCC unroll 4
        for (int word = 0; word < vectorsPerStep; word += vectorsPerWord) {
            std::uint64_t candidates = 0;
#pragma GCC unroll 4
            for (int i = word; i < word + vectorsPerWord; ++i) {
                candidates |= V::mask(h[i]) << (w * static_cast<std::uint64_t>(i - word));
            }
            at = firstVerified(plan, base, o + w * static_cast<std::uint64_t>(word), candidates);
            if (at != noMatch) {
                return at;
            }
        }
    }
    for (; to - o >= w; o += w) {
        at = firstVerified(plan, base, o, hitsAt<V, K>(first, second, firstAt, secondAt, o));
        if (at != noMatch) {
            return at;
        }
    }
    return scanScalar(plan, base, o, to);
}

template <typename V>
std::uint64_t scanWithTraits(const KernelPlan& plan, const std::uint8_t* base, std::uint64_t from,
                             std::uint64_t to, bool cached) {
    if (plan.anchorCount == 1) {
        return cached ? scanVectors<V, 1, false>(plan, base, from, to)
                      : scanVectors<V, 1, true>(plan, base, from, to);
    }
    return cached ? scanVectors<V, 2, false>(plan, base, from, to)
                  : scanVectors<V, 2, true>(plan, base, from, to);
}

} // namespace
