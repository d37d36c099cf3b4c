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
        // Wildcards alone, answered here for every path and route: the first offset that leaves
        // room for the pattern matches. (The filter needs no such case: a fingerprint of
        // wildcards passes its first position, where the pattern then matches.)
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
// a short pattern's end, matches anything. Chosen by whole bytes although the filter compares the
// last by its low nibble: weighing that byte by its nibble's frequency picks first bytes that are
// rare one by one but common together in code (six times the filter hits on the benchmark's).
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

// The fingerprints of `patterns`, patterns[i] in bucket i % bucketCount.
NibbleTables nibbleTables(const std::vector<BatchPattern*>& patterns) {
    NibbleTables t{};
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const auto bit = static_cast<std::uint8_t>(1u << (i % bucketCount));
        const Fingerprint& f = patterns[i]->fingerprint;
        for (int j = 0; j < fingerprintLength; ++j) {
            for (int n = 0; n < 32; ++n) {
                if (!f.fixed[j] || n % 16 == (f.value[j] & 0x0F)) {
                    t.low[j][n] |= bit;
                }
                if (j < fingerprintLength - 1 && (!f.fixed[j] || n % 16 == f.value[j] >> 4)) {
                    t.high[j][n] |= bit;
                }
            }
        }
    }
    return t;
}

// Finds `patterns` in `region` through the filter, each with room in the region.
void scanRegionFiltered(const MemoryRegion& region, std::vector<BatchPattern*> patterns) {
    const std::uint8_t* base = region.base;
    const std::uint64_t filterEnd = region.size > 33 ? region.size - 33 : 0;
    std::uint64_t position = 0;
    while (!patterns.empty()) {
        std::uint64_t reach = 0;
        for (const BatchPattern* p : patterns) {
            reach = std::max(reach, p->end + p->fingerprint.start);
        }
        const std::uint64_t to = std::min(filterEnd, reach);
        if (position >= to) {
            break;
        }
        position = teddyFilterAvx2(nibbleTables(patterns), base, patterns.data(), patterns.size(),
                                   position, to);
        std::erase_if(patterns, [](const BatchPattern* p) { return p->match != noMatch; });
    }
    // The filter has seen every fingerprint position before `position`; the offsets left near
    // the end of the region go one pattern at a time.
    for (BatchPattern* p : patterns) {
        const std::uint64_t lead = p->fingerprint.start;
        const std::uint64_t from = position > lead ? position - lead : 0;
        if (from < p->end) {
            p->match = scanSpan(ScanPath::avx2, p->kernel, base, from, p->end, true);
        }
    }
}

// Without the filter, the batch goes block by block, every pattern not yet found over each block
// in turn, so that only the first pattern over a block reads it from memory.
constexpr std::uint64_t batchBlockSize = 64 * 1024;

void scanRegionInBlocks(ScanPath path, const MemoryRegion& region,
                        std::vector<BatchPattern*> patterns) {
    for (std::uint64_t block = 0; !patterns.empty(); block += batchBlockSize) {
        bool cached = false;
        std::erase_if(patterns, [&](BatchPattern* p) {
            const std::uint64_t to = std::min(p->end, block + batchBlockSize);
            p->match = scanSpan(path, p->kernel, region.base, block, to, cached);
            cached = true;
            return p->match != noMatch || to == p->end;
        });
    }
}

// Up to this many patterns, scanning each over cached blocks costs less than the filter.
constexpr std::size_t fewPatterns = 2;

// A pattern of a batch with the plan whose storage its kernel plan reads.
struct PlannedPattern {
    ScanPlan plan;
    BatchPattern pattern;
};

// Scans one region for each pending pattern that fits in it; a pattern found there has its match
// written to `results` and leaves `pending`.
void scanRegionForBatch(ScanPath path, const MemoryRegion& region,
                        std::vector<BatchPattern*>& pending, const std::uint8_t** results) {
    if (region.size == 0) {
        return;
    }
    std::vector<BatchPattern*> inRegion;
    for (BatchPattern* p : pending) {
        if (p->kernel.length <= region.size) {
            p->end = region.size - p->kernel.length + 1;
            inRegion.push_back(p);
        }
    }
    if (path == ScanPath::avx2 && inRegion.size() > fewPatterns) {
        scanRegionFiltered(region, inRegion);
    } else {
        scanRegionInBlocks(path, region, inRegion);
    }
    std::erase_if(pending, [&](const BatchPattern* p) {
        if (p->match == noMatch) {
            return false;
        }
        results[p->index] = region.base + p->match;
        return true;
    });
}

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
    // The patterns that parse and fit in some region; the frequencies are sampled only for them,
    // and the table made once, in place: the scan runs on the script's small stack.
    std::vector<PatternByte> elements;
    const auto scanned = [&](std::size_t i) {
        return parsePattern(patterns[i], elements) && largest != 0 && elements.size() <= largest;
    };
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        results[i] = nullptr;
        any = any || scanned(i);
    }
    if (!any) {
        return;
    }
    const ByteFrequency frequency = estimateFrequency(regions, regionCount);
    std::vector<PlannedPattern> batch;
    batch.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!scanned(i)) {
            continue;
        }
        PlannedPattern& p = batch.emplace_back();
        p.plan = planScan(elements, frequency);
        p.pattern = {i, kernelPlan(p.plan), fingerprintOf(elements, frequency), 0, noMatch};
    }
    std::vector<BatchPattern*> pending;
    for (PlannedPattern& p : batch) {
        pending.push_back(&p.pattern);
    }
    for (std::size_t r = 0; r < regionCount && !pending.empty(); ++r) {
        scanRegionForBatch(path, regions[r], pending, results);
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
