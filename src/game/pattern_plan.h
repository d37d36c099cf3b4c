// How a scan prepares a parsed pattern: the expected byte frequencies of the memory searched, and
// the plan that compares the pattern's rarest bytes first. Shared by the scan kernels and the
// batch; not part of the scanner's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/pattern.h"

inline constexpr std::uint64_t noMatch = ~std::uint64_t{0};

// How often each byte value is expected in the memory searched, as a fraction of its bytes.
struct ByteFrequency {
    double of[256];
};

// Regions this large together are sampled, so that anchors suit the code actually searched
// (compilers differ: one's rare prefix is another's every other instruction); smaller ones go by
// the table. The samples are spaced evenly over the regions laid end to end.
inline constexpr std::uint64_t sampledRangeSize = 4u << 20;
inline constexpr std::uint64_t sampleCount = 64;
inline constexpr std::uint64_t sampleLength = 512;

// The table of code_frequency.h, adjusted by samples of the regions when they are large enough
// together. Samples lie wholly inside one region; nothing outside the regions is read.
ByteFrequency estimateFrequency(const MemoryRegion* regions, std::size_t regionCount);

// One fixed byte of a pattern: its distance from the pattern's start and the value it must have.
struct FixedByte {
    std::uint64_t offset;
    std::uint8_t value;
};

inline constexpr int maxAnchors = 2;

// A parsed pattern prepared for searching. The anchors, its two rarest fixed bytes, are compared
// across whole vectors of offsets; the other fixed bytes are checked only where both anchors hold,
// rarest first so that a miss fails early.
struct ScanPlan {
    std::uint64_t length = 0;
    int anchorCount = 0;
    FixedByte anchors[maxAnchors] = {};
    std::vector<FixedByte> rest;
};

ScanPlan planScan(const std::vector<PatternByte>& elements, const ByteFrequency& frequency);

// What the kernels read of a plan, in plain arrays: the kernels are compiled for different
// instruction sets, and must not share out-of-line container code with one another.
struct KernelPlan {
    std::uint64_t length;
    int anchorCount;
    FixedByte anchors[maxAnchors];
    const FixedByte* rest;
    const FixedByte* restEnd;
};

KernelPlan kernelPlan(const ScanPlan& plan);

// The lowest offset in [from, to) where the plan matches, or noMatch. Reads only the bytes
// [from, to - 1 + length): callers keep `to` at most size - length + 1. The plan has at least one
// anchor. `cached` tells that [from, to) has just been read by another scan.
std::uint64_t scanSpanScalar(const KernelPlan& plan, const std::uint8_t* base, std::uint64_t from,
                             std::uint64_t to);
std::uint64_t scanSpanSse2(const KernelPlan& plan, const std::uint8_t* base, std::uint64_t from,
                           std::uint64_t to, bool cached);
std::uint64_t scanSpanAvx2(const KernelPlan& plan, const std::uint8_t* base, std::uint64_t from,
                           std::uint64_t to, bool cached);
