// The scanner's entry points: the scan path chosen for the CPU, a pattern over each region in
// turn, and the batch, which filters for many patterns at once on AVX2 (pattern_teddy.h) and
// otherwise scans them one after another over cached blocks.
#include <algorithm>

#include "game/pattern.h"
#include "game/pattern_plan.h"
#include "game/pattern_teddy.h"

namespace {

// `cached` tells that [from, to) has just been read by another scan.
std::uint64_t scanSpan(ScanPath path, const KernelPlan& plan, const std::uint8_t* base,
                       std::uint64_t from, std::uint64_t to, bool cached) {
    if (plan.anchorCount == 0) {
        // Nothing to compare: the first offset that leaves room for the pattern matches.
        return from < to ? from : noMatch;
    }
    switch (path) {
    case ScanPath::avx2:
        return scanSpanAvx2(plan, base, from, to, cached);
    case ScanPath::sse2:
        return scanSpanSse2(plan, base, from, to, cached);
    case ScanPath::scalar:
        break;
    }
    return scanSpanScalar(plan, base, from, to);
}

ScanPath runnable(ScanPath path) {
    return scanPathAvailable(path) ? path : widestScanPath();
}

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

// A pattern of a batched scan, prepared once for all regions.
struct BatchPattern {
    std::size_t index; // into the caller's patterns and results
    ScanPlan plan;
    KernelPlan kernel; // reads plan's storage
    Fingerprint fingerprint;
};

// Pending patterns' fingerprints, pending[i] in bucket i % bucketCount.
NibbleTables nibbleTables(const std::vector<const BatchPattern*>& pending) {
    NibbleTables t{};
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const auto bit = static_cast<std::uint8_t>(1u << (i % bucketCount));
        const Fingerprint& f = pending[i]->fingerprint;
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

// The patterns of `pending` found in `region` get their result and leave `pending`.
void scanRegionFiltered(const MemoryRegion& region, std::vector<const BatchPattern*>& pending,
                        const std::uint8_t** results) {
    const std::uint8_t* base = region.base;
    const std::uint64_t size = region.size;
    // The patterns with room in the region; the others wait for the next one.
    std::vector<const BatchPattern*> inRegion;
    std::vector<TeddyPattern> state;
    for (const BatchPattern* p : pending) {
        if (p->plan.length <= size) {
            inRegion.push_back(p);
            state.push_back({p->kernel, size - p->plan.length + 1, p->fingerprint.start, false, 0});
        }
    }
    const std::uint64_t filterEnd = size > 33 ? size - 33 : 0;
    std::uint64_t position = 0;
    while (!state.empty()) {
        std::uint64_t reach = 0;
        for (const TeddyPattern& p : state) {
            reach = std::max(reach, p.end + p.fingerprintStart);
        }
        const std::uint64_t to = std::min(filterEnd, reach);
        if (position >= to) {
            break;
        }
        bool matched = false;
        position = teddyFilterAvx2(nibbleTables(inRegion), base, state.data(), state.size(),
                                   position, to, matched);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < state.size(); ++i) {
            if (state[i].found) {
                results[inRegion[i]->index] = base + state[i].match;
            } else {
                state[kept] = state[i];
                inRegion[kept] = inRegion[i];
                ++kept;
            }
        }
        state.resize(kept);
        inRegion.resize(kept);
        if (!matched) {
            break;
        }
    }
    // The filter has seen every fingerprint position before `position`; the offsets left near
    // the end of the region go one pattern at a time.
    for (std::size_t i = 0; i < state.size(); ++i) {
        const std::uint64_t lead = state[i].fingerprintStart;
        const std::uint64_t from = position > lead ? position - lead : 0;
        if (from < state[i].end) {
            const std::uint64_t at =
                scanSpan(ScanPath::avx2, state[i].plan, base, from, state[i].end, true);
            if (at != noMatch) {
                results[inRegion[i]->index] = base + at;
            }
        }
    }
    std::erase_if(pending, [&](const BatchPattern* p) { return results[p->index] != nullptr; });
}

// Without the filter, the batch goes block by block, every pending pattern over each block in
// turn, so that only the first pattern over a block reads it from memory.
constexpr std::uint64_t batchBlockSize = 64 * 1024;

void scanRegionInBlocks(ScanPath path, const MemoryRegion& region,
                        std::vector<const BatchPattern*>& pending, const std::uint8_t** results) {
    std::vector<const BatchPattern*> inRegion;
    for (const BatchPattern* p : pending) {
        if (p->plan.length <= region.size) {
            inRegion.push_back(p);
        }
    }
    for (std::uint64_t block = 0; !inRegion.empty(); block += batchBlockSize) {
        bool cached = false;
        std::erase_if(inRegion, [&](const BatchPattern* p) {
            const std::uint64_t end = region.size - p->plan.length + 1;
            const std::uint64_t to = std::min(end, block + batchBlockSize);
            const std::uint64_t at = scanSpan(path, p->kernel, region.base, block, to, cached);
            cached = true;
            if (at != noMatch) {
                results[p->index] = region.base + at;
                return true;
            }
            return to == end;
        });
    }
    std::erase_if(pending, [&](const BatchPattern* p) { return results[p->index] != nullptr; });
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

const std::uint8_t* scanRegionsForPatternOn(ScanPath path, const MemoryRegion* regions,
                                            std::size_t regionCount, const char* pattern) {
    std::vector<PatternByte> elements;
    if (!parsePattern(pattern, elements)) {
        return nullptr;
    }
    path = runnable(path);
    bool planned = false;
    ScanPlan plan;
    KernelPlan kernel{};
    for (std::size_t r = 0; r < regionCount; ++r) {
        const MemoryRegion& region = regions[r];
        if (region.size == 0 || elements.size() > region.size) {
            continue;
        }
        if (!planned) {
            plan = planScan(elements, estimateFrequency(regions, regionCount));
            kernel = kernelPlan(plan);
            planned = true;
        }
        const std::uint64_t at =
            scanSpan(path, kernel, region.base, 0, region.size - plan.length + 1, false);
        if (at != noMatch) {
            return region.base + at;
        }
    }
    return nullptr;
}

void scanRegionsForPatternsOn(ScanPath path, const MemoryRegion* regions, std::size_t regionCount,
                              const char* const* patterns, std::size_t count,
                              const std::uint8_t** results) {
    path = runnable(path);
    std::uint64_t largest = 0;
    for (std::size_t r = 0; r < regionCount; ++r) {
        largest = std::max(largest, regions[r].size);
    }
    std::vector<std::size_t> scanned;
    std::vector<std::vector<PatternByte>> parsed(count);
    for (std::size_t i = 0; i < count; ++i) {
        results[i] = nullptr;
        if (parsePattern(patterns[i], parsed[i]) && largest != 0 && parsed[i].size() <= largest) {
            scanned.push_back(i);
        }
    }
    if (scanned.empty()) {
        return;
    }
    const ByteFrequency frequency = estimateFrequency(regions, regionCount);
    std::vector<BatchPattern> prepared;
    prepared.reserve(scanned.size());
    for (std::size_t i : scanned) {
        prepared.push_back({i, planScan(parsed[i], frequency), {}, {}});
        BatchPattern& p = prepared.back();
        p.kernel = kernelPlan(p.plan);
        p.fingerprint = fingerprintOf(parsed[i], frequency);
    }
    std::vector<const BatchPattern*> pending;
    for (const BatchPattern& p : prepared) {
        pending.push_back(&p);
    }
    for (std::size_t r = 0; r < regionCount && !pending.empty(); ++r) {
        const MemoryRegion& region = regions[r];
        if (region.size == 0) {
            continue;
        }
        // Nothing to compare: a pattern of wildcards alone matches where it has room.
        std::erase_if(pending, [&](const BatchPattern* p) {
            if (p->plan.anchorCount == 0 && p->plan.length <= region.size) {
                results[p->index] = region.base;
                return true;
            }
            return false;
        });
        if (path == ScanPath::avx2 && pending.size() > fewPatterns) {
            scanRegionFiltered(region, pending, results);
        } else {
            scanRegionInBlocks(path, region, pending, results);
        }
    }
}

const std::uint8_t* scanForPatternOn(ScanPath path, const std::uint8_t* base, std::uint64_t size,
                                     const char* pattern) {
    const MemoryRegion region{base, size};
    return scanRegionsForPatternOn(path, &region, 1, pattern);
}

void scanForPatternsOn(ScanPath path, const std::uint8_t* base, std::uint64_t size,
                       const char* const* patterns, std::size_t count,
                       const std::uint8_t** results) {
    const MemoryRegion region{base, size};
    scanRegionsForPatternsOn(path, &region, 1, patterns, count, results);
}

const std::uint8_t* scanForPattern(const std::uint8_t* base, std::uint64_t size,
                                   const char* pattern) {
    return scanForPatternOn(widestScanPath(), base, size, pattern);
}

void scanForPatterns(const std::uint8_t* base, std::uint64_t size, const char* const* patterns,
                     std::size_t count, const std::uint8_t** results) {
    scanForPatternsOn(widestScanPath(), base, size, patterns, count, results);
}

void scanRegionsForPatterns(const MemoryRegion* regions, std::size_t regionCount,
                            const char* const* patterns, std::size_t count,
                            const std::uint8_t** results) {
    scanRegionsForPatternsOn(widestScanPath(), regions, regionCount, patterns, count, results);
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
