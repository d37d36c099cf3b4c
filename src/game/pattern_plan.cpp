#include "game/pattern_plan.h"

#include <algorithm>

#include "game/code_frequency.h"

namespace {

// The table weighs as much as this many sampled bytes, which keeps values the sample missed in
// their table order.
constexpr double tableWeight = 4096;

} // namespace

ByteFrequency estimateFrequency(const MemoryRegion* regions, std::size_t regionCount) {
    // One table on the stack, filled in place: the scan runs on the script's small stack.
    ByteFrequency f;
    for (int v = 0; v < 256; ++v) {
        f.of[v] = codeByteFrequency[v] / double{codeByteFrequencyScale};
    }
    std::uint64_t total = 0;
    for (std::size_t r = 0; r < regionCount; ++r) {
        total += regions[r].size;
    }
    if (total < sampledRangeSize) {
        return f;
    }
    // A sample that would run past its region's end is moved back to end there, and a region too
    // small for one gives none. At most sampleCount * sampleLength bytes are counted.
    std::uint32_t counts[256] = {};
    std::uint64_t sampled = 0;
    const std::uint64_t step = (total - sampleLength) / (sampleCount - 1);
    std::size_t r = 0;
    std::uint64_t regionStart = 0;
    for (std::uint64_t i = 0; i < sampleCount; ++i) {
        const std::uint64_t at = i * step;
        while (at >= regionStart + regions[r].size) {
            regionStart += regions[r].size;
            ++r;
        }
        const MemoryRegion& region = regions[r];
        if (region.size < sampleLength) {
            continue;
        }
        const std::uint8_t* sample =
            region.base + std::min(at - regionStart, region.size - sampleLength);
        for (std::uint64_t j = 0; j < sampleLength; ++j) {
            ++counts[sample[j]];
        }
        sampled += sampleLength;
    }
    for (int v = 0; v < 256; ++v) {
        f.of[v] = (static_cast<double>(counts[v]) + tableWeight * f.of[v]) /
                  (static_cast<double>(sampled) + tableWeight);
    }
    return f;
}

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

KernelPlan kernelPlan(const ScanPlan& plan) {
    KernelPlan k{
        plan.length, plan.anchorCount, {}, plan.rest.data(), plan.rest.data() + plan.rest.size()};
    std::copy_n(plan.anchors, maxAnchors, k.anchors);
    return k;
}
