#include "game/pattern.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <sstream>

#include "game/code_frequency.h"

std::uint8_t parseHexByte(const std::string& token) {
    std::istringstream in(token);
    std::uint32_t value = 0;
    if (!(in >> std::hex >> value)) {
        return 0;
    }
    return static_cast<std::uint8_t>(value & 0xFF);
}

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

bool parsePattern(const char* pattern, std::vector<PatternByte>& elements) {
    elements.clear();
    std::istringstream words(pattern);
    std::string token;
    while (words >> token) {
        if (token[0] == '?') {
            elements.push_back({true, 0});
        } else if (token.size() == 2 && isHexDigit(token[0]) && isHexDigit(token[1])) {
            elements.push_back({false, parseHexByte(token)});
        } else {
            return false;
        }
    }
    return true;
}

const std::uint8_t* scanForPatternPlain(const std::uint8_t* base, std::uint64_t size,
                                        const char* pattern) {
    std::vector<PatternByte> elements;
    if (!parsePattern(pattern, elements) || size == 0) {
        return nullptr;
    }
    const std::uint64_t n = elements.size();
    for (std::uint64_t offset = 0; offset + n <= size; ++offset) {
        std::uint64_t j = 0;
        while (j < n && (elements[j].wildcard || base[offset + j] == elements[j].value)) {
            ++j;
        }
        if (j == n) {
            return base + offset;
        }
    }
    return nullptr;
}

namespace {

constexpr std::uint64_t noMatch = ~std::uint64_t{0};

// How often each byte value is expected in the range, as a fraction of its bytes.
struct ByteFrequency {
    double of[256];
};

// Ranges this large are sampled, so that anchors suit the code actually searched (compilers
// differ: one's rare prefix is another's every other instruction); smaller ones go by the table.
constexpr std::uint64_t sampledRangeSize = 4u << 20;
constexpr std::uint64_t sampleCount = 64;
constexpr std::uint64_t sampleLength = 512;
// The table weighs as much as this many sampled bytes, which keeps values the sample missed in
// their table order.
constexpr double tableWeight = 4096;

ByteFrequency estimateFrequency(const std::uint8_t* base, std::uint64_t size) {
    ByteFrequency table;
    for (int v = 0; v < 256; ++v) {
        table.of[v] = codeByteFrequency[v] / double{codeByteFrequencyScale};
    }
    if (size < sampledRangeSize) {
        return table;
    }
    std::uint64_t counts[256] = {};
    const std::uint64_t step = (size - sampleLength) / (sampleCount - 1);
    for (std::uint64_t i = 0; i < sampleCount; ++i) {
        const std::uint8_t* sample = base + i * step;
        for (std::uint64_t j = 0; j < sampleLength; ++j) {
            ++counts[sample[j]];
        }
    }
    constexpr double sampled = sampleCount * sampleLength;
    ByteFrequency f;
    for (int v = 0; v < 256; ++v) {
        f.of[v] =
            (static_cast<double>(counts[v]) + tableWeight * table.of[v]) / (sampled + tableWeight);
    }
    return f;
}

// One fixed byte of a pattern: its distance from the pattern's start and the value it must have.
struct FixedByte {
    std::uint64_t offset;
    std::uint8_t value;
};

constexpr int maxAnchors = 2;

// A parsed pattern prepared for searching. The anchors, its two rarest fixed bytes, are compared
// across whole vectors of offsets; the other fixed bytes are checked only where both anchors hold,
// rarest first so that a miss fails early.
struct ScanPlan {
    std::uint64_t length = 0;
    int anchorCount = 0;
    FixedByte anchors[maxAnchors] = {};
    std::vector<FixedByte> rest;
};

ScanPlan planScan(const std::vector<PatternByte>& elements, const ByteFrequency& frequency) {
    std::vector<FixedByte> fixed;
    fixed.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!elements[i].wildcard) {
            fixed.push_back({i, elements[i].value});
        }
    }
    std::sort(fixed.begin(), fixed.end(), [&](const FixedByte& a, const FixedByte& b) {
        const double fa = frequency.of[a.value];
        const double fb = frequency.of[b.value];
        return fa < fb || (fa == fb && a.offset < b.offset);
    });
    ScanPlan plan;
    plan.length = elements.size();
    plan.anchorCount = static_cast<int>(std::min<std::size_t>(fixed.size(), maxAnchors));
    std::copy_n(fixed.begin(), plan.anchorCount, plan.anchors);
    plan.rest.assign(fixed.begin() + plan.anchorCount, fixed.end());
    return plan;
}

bool restMatches(const ScanPlan& plan, const std::uint8_t* at) {
    for (const FixedByte& b : plan.rest) {
        if (at[b.offset] != b.value) {
            return false;
        }
    }
    return true;
}

bool matchesAt(const ScanPlan& plan, const std::uint8_t* at) {
    for (int k = 0; k < plan.anchorCount; ++k) {
        if (at[plan.anchors[k].offset] != plan.anchors[k].value) {
            return false;
        }
    }
    return restMatches(plan, at);
}

// The lowest of `candidates` (bit i standing for offset + i, every anchor holding there) where
// the whole pattern matches.
std::uint64_t firstVerified(const ScanPlan& plan, const std::uint8_t* base, std::uint64_t offset,
                            std::uint64_t candidates) {
    while (candidates != 0) {
        const std::uint64_t at = offset + static_cast<std::uint64_t>(std::countr_zero(candidates));
        if (restMatches(plan, base + at)) {
            return at;
        }
        candidates &= candidates - 1;
    }
    return noMatch;
}

// Every scan of one pattern looks for its lowest match at the offsets [from, to) and reads only
// the bytes [from, to - 1 + length): callers keep `to` at most size - length + 1.
std::uint64_t scanScalar(const ScanPlan& plan, const std::uint8_t* base, std::uint64_t from,
                         std::uint64_t to) {
    for (std::uint64_t o = from; o < to; ++o) {
        if (matchesAt(plan, base + o)) {
            return o;
        }
    }
    return noMatch;
}

// The vector scans stream through the range with aligned loads of the first anchor's bytes, as
// memchr does, eight vectors to a step. Streaming from memory (`Lazy`), they load the second
// anchor's bytes only for steps where the first anchor holds somewhere: a second load for every
// vector would halve how far ahead the CPU keeps memory reads in flight. Over data already cached,
// comparing both at once costs less than the mispredicted branches to the second compare.
constexpr int vectorsPerStep = 8;

template <int K>
[[gnu::always_inline]] inline __m128i sse2Anchored(__m128i hits, __m128i second,
                                                   const std::uint8_t* secondAt) {
    if constexpr (K == 1) {
        return hits;
    } else {
        return _mm_and_si128(
            hits,
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(secondAt)), second));
    }
}

std::uint64_t sse2Mask(__m128i hits) {
    return static_cast<std::uint16_t>(_mm_movemask_epi8(hits));
}

// Bit k is set where both anchors hold at offset o + k; no alignment needed.
template <int K>
std::uint64_t sse2HitsAt(__m128i first, __m128i second, const std::uint8_t* firstAt,
                         const std::uint8_t* secondAt, std::uint64_t o) {
    const __m128i hits =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(firstAt + o)), first);
    return sse2Mask(sse2Anchored<K>(hits, second, secondAt + o));
}

// With 16-byte vectors the loop has twice the instructions per byte of the 32-byte one, which
// leaves too few memory reads in flight on its own: prefetches ahead make up for it. The AVX2
// loop runs best without.
constexpr std::uint64_t sse2PrefetchDistance = 2048;

template <int K, bool Lazy>
std::uint64_t scanSse2(const ScanPlan& plan, const std::uint8_t* base, std::uint64_t from,
                       std::uint64_t to) {
    if (to - from < 16) {
        return scanScalar(plan, base, from, to);
    }
    const __m128i first = _mm_set1_epi8(static_cast<char>(plan.anchors[0].value));
    const __m128i second = _mm_set1_epi8(static_cast<char>(plan.anchors[K - 1].value));
    const std::uint8_t* firstAt = base + plan.anchors[0].offset;
    const std::uint8_t* secondAt = base + plan.anchors[K - 1].offset;
    // One unaligned step, then offsets whose first-anchor byte is 16-byte aligned; the two
    // overlap by up to 15 offsets, which cannot match the second time either.
    std::uint64_t at =
        firstVerified(plan, base, from, sse2HitsAt<K>(first, second, firstAt, secondAt, from));
    if (at != noMatch) {
        return at;
    }
    std::uint64_t o = from + 16 - reinterpret_cast<std::uintptr_t>(firstAt + from) % 16;
    for (; to - o >= 16 * vectorsPerStep; o += 16 * vectorsPerStep) {
        if constexpr (Lazy) {
            // Never past the last first-anchor byte that a candidate can have.
#pragma GCC unroll 2
            for (std::uint64_t line = 0; line < 16 * vectorsPerStep; line += 64) {
                const std::uint64_t ahead = std::min(o + line + sse2PrefetchDistance, to - 1);
                _mm_prefetch(reinterpret_cast<const char*>(firstAt + ahead), _MM_HINT_T0);
            }
        }
        const auto* p = reinterpret_cast<const __m128i*>(firstAt + o);
        __m128i h[vectorsPerStep];
        __m128i any = _mm_setzero_si128();
#pragma GCC unroll 8
        for (int i = 0; i < vectorsPerStep; ++i) {
            h[i] = _mm_cmpeq_epi8(_mm_load_si128(p + i), first);
            if constexpr (!Lazy) {
                h[i] = sse2Anchored<K>(h[i], second, secondAt + o + 16 * i);
            }
            any = _mm_or_si128(any, h[i]);
        }
        if (_mm_movemask_epi8(any) == 0) {
            continue;
        }
        if constexpr (Lazy && K > 1) {
            any = _mm_setzero_si128();
#pragma GCC unroll 8
            for (int i = 0; i < vectorsPerStep; ++i) {
                h[i] = sse2Anchored<K>(h[i], second, secondAt + o + 16 * i);
                any = _mm_or_si128(any, h[i]);
            }
            if (_mm_movemask_epi8(any) == 0) {
                continue;
            }
        }
#pragma GCC unroll 2
        for (int quarter = 0; quarter < vectorsPerStep; quarter += 4) {
            std::uint64_t candidates = 0;
#pragma GCC unroll 4
            for (int i = quarter; i < quarter + 4; ++i) {
                candidates |= sse2Mask(h[i]) << (16 * (i - quarter));
            }
            at = firstVerified(plan, base, o + 16 * quarter, candidates);
            if (at != noMatch) {
                return at;
            }
        }
    }
    for (; to - o >= 16; o += 16) {
        at = firstVerified(plan, base, o, sse2HitsAt<K>(first, second, firstAt, secondAt, o));
        if (at != noMatch) {
            return at;
        }
    }
    return scanScalar(plan, base, o, to);
}

template <int K>
[[gnu::always_inline, gnu::target("avx2")]] inline __m256i
avx2Anchored(__m256i hits, __m256i second, const std::uint8_t* secondAt) {
    if constexpr (K == 1) {
        return hits;
    } else {
        return _mm256_and_si256(
            hits, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(secondAt)),
                                    second));
    }
}

[[gnu::always_inline, gnu::target("avx2")]] inline std::uint64_t avx2Mask(__m256i hits) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
}

template <int K>
[[gnu::always_inline, gnu::target("avx2")]] inline std::uint64_t
avx2HitsAt(__m256i first, __m256i second, const std::uint8_t* firstAt, const std::uint8_t* secondAt,
           std::uint64_t o) {
    const __m256i hits =
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(firstAt + o)), first);
    return avx2Mask(avx2Anchored<K>(hits, second, secondAt + o));
}

// The same as scanSse2, 32 offsets to a vector.
template <int K, bool Lazy>
[[gnu::target("avx2")]] std::uint64_t scanAvx2(const ScanPlan& plan, const std::uint8_t* base,
                                               std::uint64_t from, std::uint64_t to) {
    if (to - from < 32) {
        return scanScalar(plan, base, from, to);
    }
    const __m256i first = _mm256_set1_epi8(static_cast<char>(plan.anchors[0].value));
    const __m256i second = _mm256_set1_epi8(static_cast<char>(plan.anchors[K - 1].value));
    const std::uint8_t* firstAt = base + plan.anchors[0].offset;
    const std::uint8_t* secondAt = base + plan.anchors[K - 1].offset;
    std::uint64_t at =
        firstVerified(plan, base, from, avx2HitsAt<K>(first, second, firstAt, secondAt, from));
    if (at != noMatch) {
        return at;
    }
    std::uint64_t o = from + 32 - reinterpret_cast<std::uintptr_t>(firstAt + from) % 32;
    for (; to - o >= 32 * vectorsPerStep; o += 32 * vectorsPerStep) {
        const auto* p = reinterpret_cast<const __m256i*>(firstAt + o);
        __m256i h[vectorsPerStep];
        __m256i any = _mm256_setzero_si256();
#pragma GCC unroll 8
        for (int i = 0; i < vectorsPerStep; ++i) {
            h[i] = _mm256_cmpeq_epi8(_mm256_load_si256(p + i), first);
            if constexpr (!Lazy) {
                h[i] = avx2Anchored<K>(h[i], second, secondAt + o + 32 * i);
            }
            any = _mm256_or_si256(any, h[i]);
        }
        if (_mm256_testz_si256(any, any)) {
            continue;
        }
        if constexpr (Lazy && K > 1) {
            any = _mm256_setzero_si256();
#pragma GCC unroll 8
            for (int i = 0; i < vectorsPerStep; ++i) {
                h[i] = avx2Anchored<K>(h[i], second, secondAt + o + 32 * i);
                any = _mm256_or_si256(any, h[i]);
            }
            if (_mm256_testz_si256(any, any)) {
                continue;
            }
        }
#pragma GCC unroll 4
        for (int half = 0; half < vectorsPerStep; half += 2) {
            at = firstVerified(plan, base, o + 32 * half,
                               avx2Mask(h[half]) | avx2Mask(h[half + 1]) << 32);
            if (at != noMatch) {
                return at;
            }
        }
    }
    for (; to - o >= 32; o += 32) {
        at = firstVerified(plan, base, o, avx2HitsAt<K>(first, second, firstAt, secondAt, o));
        if (at != noMatch) {
            return at;
        }
    }
    return scanScalar(plan, base, o, to);
}

template <int K, bool Lazy>
std::uint64_t scanWith(ScanPath path, const ScanPlan& plan, const std::uint8_t* base,
                       std::uint64_t from, std::uint64_t to) {
    switch (path) {
    case ScanPath::avx2:
        return scanAvx2<K, Lazy>(plan, base, from, to);
    case ScanPath::sse2:
        return scanSse2<K, Lazy>(plan, base, from, to);
    case ScanPath::scalar:
        break;
    }
    return scanScalar(plan, base, from, to);
}

// `cached` tells that [from, to) has just been read by another scan.
std::uint64_t scanSpan(ScanPath path, const ScanPlan& plan, const std::uint8_t* base,
                       std::uint64_t from, std::uint64_t to, bool cached) {
    switch (plan.anchorCount) {
    case 0:
        // Nothing to compare: the first offset that leaves room for the pattern matches.
        return from < to ? from : noMatch;
    case 1:
        return cached ? scanWith<1, false>(path, plan, base, from, to)
                      : scanWith<1, true>(path, plan, base, from, to);
    default:
        return cached ? scanWith<2, false>(path, plan, base, from, to)
                      : scanWith<2, true>(path, plan, base, from, to);
    }
}

ScanPath runnable(ScanPath path) {
    return scanPathAvailable(path) ? path : widestScanPath();
}

// The batched scan on AVX2 filters for all of its patterns in one pass over the range. Each
// pattern owns one bit of the filter's bytes (its bucket; beyond eight patterns, buckets are
// shared) and is recognised by three consecutive bytes of its own, its fingerprint, which are
// looked up by their low and high nibbles in shuffle tables, 32 positions at a time.
constexpr int fingerprintLength = 3;
constexpr int bucketCount = 8;

struct Fingerprint {
    std::uint64_t start; // in the pattern
    bool fixed[fingerprintLength];
    std::uint8_t value[fingerprintLength];
};

// The three consecutive bytes of `elements` that are rarest together; a wildcard, or a place past
// a short pattern's end, matches anything.
Fingerprint fingerprintOf(const std::vector<PatternByte>& elements,
                          const ByteFrequency& frequency) {
    Fingerprint best{};
    double bestFrequency = 2;
    for (std::uint64_t start = 0; start == 0 || start + fingerprintLength <= elements.size();
         ++start) {
        Fingerprint f{start, {}, {}};
        double together = 1;
        for (int j = 0; j < fingerprintLength; ++j) {
            const std::uint64_t at = start + static_cast<std::uint64_t>(j);
            if (at < elements.size() && !elements[at].wildcard) {
                f.fixed[j] = true;
                f.value[j] = elements[at].value;
                together *= frequency.of[f.value[j]];
            }
        }
        if (together < bestFrequency) {
            best = f;
            bestFrequency = together;
        }
    }
    return best;
}

// A pattern of a batched scan that is still being searched for.
struct BatchPattern {
    std::size_t index; // into the caller's patterns and results
    ScanPlan plan;
    std::uint64_t end; // one past the last offset that leaves room for the pattern
    Fingerprint fingerprint;
    bool found;
};

// For fingerprint byte j, bit b of low[j][n] is set when bucket b accepts a byte whose low nibble
// is n, likewise high[j] for the high nibble; each table appears twice, once per 128-bit lane.
// With one pattern to a bucket, the two lookups together accept exactly its byte.
struct NibbleTables {
    std::uint8_t low[fingerprintLength][32];
    std::uint8_t high[fingerprintLength][32];
};

NibbleTables nibbleTables(const std::vector<BatchPattern>& pending) {
    NibbleTables t{};
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const auto bit = static_cast<std::uint8_t>(1u << (i % bucketCount));
        const Fingerprint& f = pending[i].fingerprint;
        for (int j = 0; j < fingerprintLength; ++j) {
            for (int n = 0; n < 32; ++n) {
                if (!f.fixed[j] || n % 16 == (f.value[j] & 0x0F)) {
                    t.low[j][n] |= bit;
                }
                if (!f.fixed[j] || n % 16 == f.value[j] >> 4) {
                    t.high[j][n] |= bit;
                }
            }
        }
    }
    return t;
}

struct BatchState {
    const std::uint8_t* base;
    std::vector<BatchPattern>& pending;
    const std::uint8_t** results;
    bool resolved;
};

// Checks every pending pattern whose bucket is in `buckets` for a match where its fingerprint
// would begin at `position`. True when one of them matched.
bool resolveAt(BatchState& s, std::uint64_t position, unsigned buckets) {
    bool resolved = false;
    for (std::size_t i = 0; i < s.pending.size(); ++i) {
        BatchPattern& p = s.pending[i];
        if ((buckets >> (i % bucketCount) & 1) == 0 || p.found || position < p.fingerprint.start) {
            continue;
        }
        const std::uint64_t start = position - p.fingerprint.start;
        if (start < p.end && matchesAt(p.plan, s.base + start)) {
            p.found = true;
            s.results[p.index] = s.base + start;
            resolved = true;
        }
    }
    s.resolved = s.resolved || resolved;
    return resolved;
}

[[gnu::always_inline, gnu::target("avx2")]] inline __m256i
fingerprintHits(const __m256i* low, const __m256i* high, __m256i nibble, const std::uint8_t* at) {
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

// Resolves the positions of one block of filter hits in order; true, with the position to go on
// from, after the first where a pattern matched.
[[gnu::target("avx2")]] bool resolveHits(BatchState& s, std::uint64_t position, __m256i hits,
                                         std::uint64_t& resume) {
    std::uint8_t buckets[32];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(buckets), hits);
    auto where = ~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(hits, _mm256_setzero_si256())));
    while (where != 0) {
        const auto k = static_cast<unsigned>(std::countr_zero(where));
        if (resolveAt(s, position + k, buckets[k])) {
            resume = position + k + 1;
            return true;
        }
        where &= where - 1;
    }
    return false;
}

// Filters fingerprint positions from `from` on, in blocks of 32 that start before `to`; a block
// at p loads the bytes [p, p + 34). Stops after the first position where a pattern matched, since
// the tables must then lose its bucket, and answers the position to go on from.
[[gnu::target("avx2")]] std::uint64_t filterAvx2(const NibbleTables& t, BatchState& s,
                                                 std::uint64_t from, std::uint64_t to) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i low[fingerprintLength];
    __m256i high[fingerprintLength];
#pragma GCC unroll 3
    for (int j = 0; j < fingerprintLength; ++j) {
        low[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.low[j]));
        high[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.high[j]));
    }
    std::uint64_t resume = 0;
    std::uint64_t o = from;
    for (; o < to; o += 32) {
        const __m256i hits = fingerprintHits(low, high, nibble, s.base + o);
        if (!_mm256_testz_si256(hits, hits) && resolveHits(s, o, hits, resume)) {
            return resume;
        }
    }
    return o;
}

void scanBatchAvx2(const std::uint8_t* base, std::uint64_t size, std::vector<BatchPattern>& pending,
                   const std::uint8_t** results) {
    const std::uint64_t filterEnd = size > 33 ? size - 33 : 0;
    BatchState state{base, pending, results, false};
    std::uint64_t position = 0;
    while (!pending.empty()) {
        std::uint64_t reach = 0;
        for (const BatchPattern& p : pending) {
            reach = std::max(reach, p.end + p.fingerprint.start);
        }
        const std::uint64_t to = std::min(filterEnd, reach);
        if (position >= to) {
            break;
        }
        state.resolved = false;
        position = filterAvx2(nibbleTables(pending), state, position, to);
        std::erase_if(pending, [](const BatchPattern& p) { return p.found; });
        if (!state.resolved) {
            break;
        }
    }
    // The filter has seen every fingerprint position before `position`; the offsets left near
    // the end of the range go one pattern at a time.
    for (const BatchPattern& p : pending) {
        const std::uint64_t lead = p.fingerprint.start;
        const std::uint64_t from = position > lead ? position - lead : 0;
        if (from < p.end) {
            const std::uint64_t at = scanSpan(ScanPath::avx2, p.plan, base, from, p.end, true);
            results[p.index] = at == noMatch ? nullptr : base + at;
        }
    }
}

// Without the filter, the batch goes block by block, every pending pattern over each block in
// turn, so that only the first pattern over a block reads it from memory.
constexpr std::uint64_t batchBlockSize = 64 * 1024;

void scanBatchInBlocks(ScanPath path, const std::uint8_t* base, std::vector<BatchPattern>& pending,
                       const std::uint8_t** results) {
    for (std::uint64_t block = 0; !pending.empty(); block += batchBlockSize) {
        bool cached = false;
        std::erase_if(pending, [&](const BatchPattern& p) {
            const std::uint64_t to = std::min(p.end, block + batchBlockSize);
            const std::uint64_t at = scanSpan(path, p.plan, base, block, to, cached);
            cached = true;
            if (at != noMatch) {
                results[p.index] = base + at;
                return true;
            }
            return to == p.end;
        });
    }
}

// Up to this many patterns, scanning each over cached blocks costs less than the filter.
constexpr std::size_t fewPatterns = 2;

} // namespace

bool scanPathAvailable(ScanPath path) {
    switch (path) {
    case ScanPath::scalar:
    case ScanPath::sse2:
        return true;
    case ScanPath::avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }
    return false;
}

ScanPath widestScanPath() {
    return scanPathAvailable(ScanPath::avx2) ? ScanPath::avx2 : ScanPath::sse2;
}

const std::uint8_t* scanForPatternOn(ScanPath path, const std::uint8_t* base, std::uint64_t size,
                                     const char* pattern) {
    std::vector<PatternByte> elements;
    if (!parsePattern(pattern, elements) || size == 0 || elements.size() > size) {
        return nullptr;
    }
    const ScanPlan plan = planScan(elements, estimateFrequency(base, size));
    const std::uint64_t at = scanSpan(runnable(path), plan, base, 0, size - plan.length + 1, false);
    return at == noMatch ? nullptr : base + at;
}

void scanForPatternsOn(ScanPath path, const std::uint8_t* base, std::uint64_t size,
                       const char* const* patterns, std::size_t count,
                       const std::uint8_t** results) {
    path = runnable(path);
    std::vector<std::size_t> scanned;
    std::vector<std::vector<PatternByte>> parsed(count);
    for (std::size_t i = 0; i < count; ++i) {
        results[i] = nullptr;
        if (parsePattern(patterns[i], parsed[i]) && size != 0 && parsed[i].size() <= size) {
            scanned.push_back(i);
        }
    }
    if (scanned.empty()) {
        return;
    }
    const ByteFrequency frequency = estimateFrequency(base, size);
    std::vector<BatchPattern> pending;
    for (std::size_t i : scanned) {
        ScanPlan plan = planScan(parsed[i], frequency);
        if (plan.anchorCount == 0) {
            results[i] = base;
            continue;
        }
        pending.push_back({i, std::move(plan), size - parsed[i].size() + 1,
                           fingerprintOf(parsed[i], frequency), false});
    }
    if (path == ScanPath::avx2 && pending.size() > fewPatterns) {
        scanBatchAvx2(base, size, pending, results);
    } else {
        scanBatchInBlocks(path, base, pending, results);
    }
}

const std::uint8_t* scanForPattern(const std::uint8_t* base, std::uint64_t size,
                                   const char* pattern) {
    return scanForPatternOn(widestScanPath(), base, size, pattern);
}

void scanForPatterns(const std::uint8_t* base, std::uint64_t size, const char* const* patterns,
                     std::size_t count, const std::uint8_t** results) {
    scanForPatternsOn(widestScanPath(), base, size, patterns, count, results);
}

const char* scanPathName(ScanPath path) {
    switch (path) {
    case ScanPath::scalar:
        return "scalar";
    case ScanPath::sse2:
        return "sse2";
    case ScanPath::avx2:
        return "avx2";
    }
    return "?";
}
