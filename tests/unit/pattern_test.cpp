// The byte-pattern scanner: how pattern text parses, the scan's answers at the edges of a range
// between no-access pages, and every scan path, single and batched, against the plain reference
// scan over random ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "game/pattern.h"
#include "game/pattern_plan.h"
#include "guarded_memory.h"

namespace {

std::vector<ScanPath> availablePaths() {
    std::vector<ScanPath> paths;
    for (ScanPath p : {ScanPath::scalar, ScanPath::sse2, ScanPath::avx2}) {
        if (scanPathAvailable(p)) {
            paths.push_back(p);
        }
    }
    return paths;
}

// The single scan and the batched ones on `path`, which must agree: a batch of one pattern and
// one of three copies, which on AVX2 goes through the filter of many patterns.
const std::uint8_t* scanBoth(ScanPath path, const std::uint8_t* base, std::uint64_t size,
                             const char* pattern) {
    const std::uint8_t* single = scanForPatternOn(path, base, size, pattern);
    const std::uint8_t* alone = nullptr;
    scanForPatternsOn(path, base, size, &pattern, 1, &alone);
    EXPECT_EQ(alone, single) << scanPathName(path) << " \"" << pattern << "\" alone";
    const char* copies[] = {pattern, pattern, pattern};
    const std::uint8_t* results[3] = {};
    scanForPatternsOn(path, base, size, copies, 3, results);
    for (const std::uint8_t* r : results) {
        EXPECT_EQ(r, single) << scanPathName(path) << " \"" << pattern << "\" among copies";
    }
    return single;
}

// Parsed elements as text: "48 ? 8B"; "rejected" when the pattern does not parse.
std::string parsed(const char* pattern) {
    std::vector<PatternByte> elements;
    if (!parsePattern(pattern, elements)) {
        return "rejected";
    }
    std::string text;
    for (const PatternByte& e : elements) {
        char token[4];
        std::snprintf(token, sizeof token, "%02X", e.value);
        text += text.empty() ? "" : " ";
        text += e.wildcard ? (e.value == 0 ? "?" : "?!") : token;
    }
    return text;
}

struct ParseCase {
    const char* pattern;
    const char* elements;
};

TEST(PatternParse, TokensWildcardsAndRejections) {
    const ParseCase cases[] = {
        {"48 8B 05", "48 8B 05"},
        {"? ??", "? ?"},
        // Only the first character makes a wildcard; the rest of the token is not looked at.
        {"?x ?zz? ?0", "? ? ?"},
        {"ab CD eF Ab", "AB CD EF AB"},
        {"00 ff FF 0a", "00 FF FF 0A"},
        {"  48\t\t8B \n 05\r\n", "48 8B 05"},
        {"", ""},
        {" \t\n ", ""},
        {"4", "rejected"},
        {"48 8", "rejected"},
        {"488", "rejected"},
        {"48 8B0 05", "rejected"},
        {"4G", "rejected"},
        {"48 x8", "rejected"},
        {"0x", "rejected"},
        {"48 -1", "rejected"},
        {"48 +1", "rejected"},
        {"x?", "rejected"},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parsed(c.pattern), c.elements) << '"' << c.pattern << '"';
    }
}

TEST(PatternParse, HexByteOfEitherCaseAndZeroForNonHex) {
    EXPECT_EQ(parseHexByte("ff"), 0xFF);
    EXPECT_EQ(parseHexByte("FF"), 0xFF);
    EXPECT_EQ(parseHexByte("0a"), 0x0A);
    EXPECT_EQ(parseHexByte("A0"), 0xA0);
    EXPECT_EQ(parseHexByte("zz"), 0);
}

struct ScanCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* pattern;
    long expected; // offset of the match, -1 for none
};

TEST(PatternScan, AnswersOfEveryPath) {
    const std::vector<std::uint8_t> code = {0x48, 0x8B, 0x05, 0x11, 0x22, 0x48, 0x8B, 0x05, 0xCC};
    const ScanCase cases[] = {
        {"first of two occurrences", code, "48 8B 05", 0},
        {"wildcards", code, "8B ? ?? 22", 1},
        {"either letter case", code, "48 8b 05 cc", 5},
        {"a malformed token spoils a match", code, "48 8B 0", -1},
        {"a three-character token spoils a match", code, "48 8B 005", -1},
        {"a non-hex token spoils a match", code, "48 8B 0G", -1},
        {"cut off by the end", code, "8B 05 CC 00", -1},
        {"longer than the range", code, "? ? ? ? ? ? ? ? ? ?", -1},
        {"all wildcards, as long as the range", code, "? ? ? ? ? ? ? ? ?", 0},
        {"empty pattern", code, "", 0},
        {"blank pattern", code, "  \t ", 0},
        {"absent", code, "48 8B 06", -1},
        {"empty pattern in an empty range", {}, "", -1},
        {"wildcard in an empty range", {}, "?", -1},
    };
    for (const ScanCase& c : cases) {
        // Exactly the bytes of the case: past their end is the end of the allocation.
        const auto copy = std::make_unique<std::uint8_t[]>(c.bytes.size() + 1);
        std::uint8_t* base = copy.get();
        std::copy(c.bytes.begin(), c.bytes.end(), base);
        const std::uint8_t* expected = c.expected < 0 ? nullptr : base + c.expected;
        EXPECT_EQ(scanForPatternPlain(base, c.bytes.size(), c.pattern), expected) << c.name;
        EXPECT_EQ(scanForPattern(base, c.bytes.size(), c.pattern), expected) << c.name;
        for (ScanPath path : availablePaths()) {
            EXPECT_EQ(scanBoth(path, base, c.bytes.size(), c.pattern), expected)
                << c.name << " on " << scanPathName(path);
        }
    }
}

TEST(PatternScan, BatchAnswersEachPatternAsIfAlone) {
    std::vector<std::uint8_t> bytes(5000, 0x90);
    std::memcpy(&bytes[4990], "\x48\x8B\x77\x05", 4);
    std::memcpy(&bytes[17], "\xC3\xCC", 2);
    std::memcpy(&bytes[3000], "\xC3\xCC", 2);
    std::memcpy(&bytes[2500], "\xE8\x01\x02\x03\x04\x90", 6);
    struct {
        const char* pattern;
        long offset;
    } cases[] = {
        {"48 8B ? 05", 4990},
        {"4", -1},
        {"C3 CC", 17},
        {"E8 ? ? ? ? 90", 2500},
        {"", 0},
        {"C3", 17},
        {"90 90", 0},
        {"AA BB", -1},
        {"CC 90 90", 18},
        {"8B 77 05 90 90 90 90 90 90", 4991},
        {"8B 77 05 90 90 90 90 90 90 90", -1},
        {"04 90 ? ? 90", 2504},
    };
    constexpr std::size_t count = sizeof cases / sizeof cases[0];
    const char* patterns[count];
    for (std::size_t i = 0; i < count; ++i) {
        patterns[i] = cases[i].pattern;
    }
    for (ScanPath path : availablePaths()) {
        // A batch of every pattern, and batches of the first few, which take other routes.
        for (std::size_t n : {count, std::size_t{3}, std::size_t{2}}) {
            const std::uint8_t* results[count];
            scanForPatternsOn(path, bytes.data(), bytes.size(), patterns, n, results);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t* expected =
                    cases[i].offset < 0 ? nullptr : bytes.data() + cases[i].offset;
                EXPECT_EQ(results[i], expected)
                    << scanPathName(path) << " batch of " << n << ": \"" << patterns[i] << '"';
            }
        }
    }
    const std::uint8_t* results[count];
    scanForPatterns(bytes.data(), bytes.size(), patterns, count, results);
    EXPECT_EQ(results[0], bytes.data() + 4990);
}

// A batch without the filter (one or two patterns, or any number off AVX2) scans 64 KiB blocks
// one after another, every pattern over a block before the next: a match against an edge must be
// found whether it ends there, crosses it or starts there, by each pattern of the batch.
TEST(PatternScan, MatchesAtEveryBlockEdge) {
    constexpr std::size_t block = 64 * 1024;
    constexpr std::size_t size = 3 * block + 200;
    GuardedMemory memory(size);
    ASSERT_TRUE(memory.valid());
    std::uint8_t* base = memory.last(size);
    const char* pattern = "E8 ? ? ? ? 4C 8D 05";
    const char* absent = "C3 CC CC";
    constexpr long n = 8;
    const struct {
        const char* name;
        long shift; // of the match from the edge
    } cases[] = {
        {"ends at the edge", -n},
        {"crosses it by its last byte", -n + 1},
        {"crosses it by all but its first", -1},
        {"starts at the edge", 0},
        {"starts after it", 1},
    };
    const std::vector<ScanPath> paths = availablePaths();
    for (std::size_t edge = block; edge < size; edge += block) {
        for (const auto& c : cases) {
            std::memset(base, 0x90, size);
            const std::uint8_t* at = base + edge + c.shift;
            std::memcpy(base + edge + c.shift, "\xE8\x11\x11\x11\x11\x4C\x8D\x05", n);
            const std::string context = std::string(c.name) + " at " + std::to_string(edge);
            EXPECT_EQ(scanForPatternPlain(base, size, pattern), at) << context;
            for (ScanPath path : paths) {
                const std::string where = context + " on " + scanPathName(path);
                EXPECT_EQ(scanForPatternOn(path, base, size, pattern), at) << where;
                const char* alone[] = {pattern};
                const char* first[] = {pattern, absent};
                const char* second[] = {absent, pattern};
                const std::uint8_t* results[2] = {};
                scanForPatternsOn(path, base, size, alone, 1, results);
                EXPECT_EQ(results[0], at) << where << ", batch of one";
                scanForPatternsOn(path, base, size, first, 2, results);
                EXPECT_EQ(results[0], at) << where << ", first of two";
                scanForPatternsOn(path, base, size, second, 2, results);
                EXPECT_EQ(results[1], at) << where << ", second of two";
            }
        }
    }
}

// Where a vector scan could overreach: ranges of every length around the vector and step widths,
// flush against a no-access page on either side.
TEST(PatternGuard, MatchesAtBothEdgesAndNothingPastThem) {
    GuardedMemory memory(1024);
    ASSERT_TRUE(memory.valid());
    const char* patterns[] = {"4C", "4C 8D", "4C ? 05", "48 8D 0D ? ? ? ? E8",
                              "E8 ? ? ? ? 4C 8D 05 2A"};
    const std::vector<ScanPath> paths = availablePaths();
    for (const char* pattern : patterns) {
        std::vector<PatternByte> elements;
        ASSERT_TRUE(parsePattern(pattern, elements));
        const std::size_t n = elements.size();
        // Every length up to ten AVX2 vectors, then a spread of longer ones.
        for (std::size_t size = 0; size < 700; size += size < 320 ? 1 : 7) {
            for (bool atStart : {true, false}) {
                std::uint8_t* base = atStart ? memory.first() : memory.last(size);
                std::memset(base, 0x90, size);
                const auto plant = [&](std::size_t offset, std::size_t count) {
                    for (std::size_t j = 0; j < count; ++j) {
                        base[offset + j] = elements[j].wildcard ? 0x11 : elements[j].value;
                    }
                };
                const char* where = atStart ? " after the guard" : " before the guard";
                for (ScanPath path : paths) {
                    const std::string context = std::string(pattern) + " in " +
                                                std::to_string(size) + where + " on " +
                                                scanPathName(path);
                    if (size < n) {
                        EXPECT_EQ(scanBoth(path, base, size, pattern), nullptr) << context;
                        continue;
                    }
                    // Cut off by the end: all but the last byte at the last offsets.
                    std::memset(base, 0x90, size);
                    plant(size - n + 1, n - 1);
                    EXPECT_EQ(scanBoth(path, base, size, pattern), nullptr) << context;
                    plant(size - n, n);
                    EXPECT_EQ(scanBoth(path, base, size, pattern), base + size - n) << context;
                    plant(0, n);
                    EXPECT_EQ(scanBoth(path, base, size, pattern), base) << context;
                }
            }
        }
    }
}

TEST(PatternGuard, MalformedPatternsAndEmptyRangesReadNothing) {
    GuardedMemory memory(4096);
    ASSERT_TRUE(memory.valid());
    // Every byte here would crash the test if read.
    const std::uint8_t* unreadable = memory.guard();
    const char* malformed[] = {"4", "48 8B 0", "48 GG", "488B", "48 8B 05 -"};
    for (ScanPath path : availablePaths()) {
        for (const char* pattern : malformed) {
            EXPECT_EQ(scanBoth(path, unreadable, 4096, pattern), nullptr) << pattern;
        }
        EXPECT_EQ(scanBoth(path, unreadable, 0, "48 8B"), nullptr);
        EXPECT_EQ(scanBoth(path, unreadable, 0, ""), nullptr);
        const std::uint8_t* results[5];
        scanForPatternsOn(path, unreadable, 4096, malformed, 5, results);
        for (const std::uint8_t* r : results) {
            EXPECT_EQ(r, nullptr);
        }
    }
    EXPECT_EQ(scanForPattern(unreadable, 4096, "48 8B 0"), nullptr);
}

// An image large enough to have its frequencies sampled, with no-access pages in its middle and at
// its end, and guard pages (on Windows) right after a signature: the scan and its sampling read
// only the regions between them.
TEST(PatternGuard, RegionsBetweenNoAccessPagesOfALargeImage) {
    GuardedMemory memory(6u << 20);
    ASSERT_TRUE(memory.valid());
    std::uint8_t* image = memory.first();
    const std::size_t page = memory.page();
    const std::size_t pages = memory.accessible() / page;
    std::mt19937 random(3);
    for (std::size_t i = 0; i < memory.accessible(); ++i) {
        // Never the bytes of the patterns below, so that only the planted copies match.
        image[i] = static_cast<std::uint8_t>(random() % 0x40);
    }
    const std::size_t middle = pages / 2;
    const std::size_t afterSignature = middle + 40;
    // Flush against each gap from either side, across a gap, and at the very ends.
    std::memcpy(image, "\xE8\x41\x42", 3);
    std::memcpy(image + middle * page - 3, "\xE8\x43\x44", 3);
    std::memcpy(image + (middle + 1) * page, "\xE8\x45\x46", 3);
    std::memcpy(image + afterSignature * page - 4, "\x48\x8D\x0D\x47", 4);
    std::memcpy(image + (afterSignature + 1) * page - 2, "\xE8\x48", 2);
    std::memcpy(image + (afterSignature + 2) * page, "\x49", 1);
    std::memcpy(image + (pages - 1) * page - 3, "\xE8\x4A\x4B", 3);
    ASSERT_TRUE(memory.makeUnreadable(middle, 1));
    ASSERT_TRUE(memory.makeUnreadable(afterSignature, 2, true));
    ASSERT_TRUE(memory.makeUnreadable(pages - 1, 1));
    const MemoryRegion regions[] = {
        {image, middle * page},
        {image + (middle + 1) * page, (afterSignature - middle - 1) * page},
        {image + (afterSignature + 2) * page, (pages - afterSignature - 3) * page},
    };
    const struct {
        const char* pattern;
        const std::uint8_t* expected;
    } cases[] = {
        {"E8 41 42", image},
        {"E8 43 44", image + middle * page - 3},
        {"E8 43 44 ?", nullptr},
        {"E8 45 46", image + (middle + 1) * page},
        {"48 8D 0D 47", image + afterSignature * page - 4},
        {"8D 0D 47 ?", nullptr},
        {"E8 48 ? ? ? ? 49", nullptr},
        {"49", image + (afterSignature + 2) * page},
        {"E8 4A 4B", image + (pages - 1) * page - 3},
        {"E8 4A 4B ?", nullptr},
    };
    constexpr std::size_t count = sizeof cases / sizeof cases[0];
    const char* patterns[count];
    for (std::size_t i = 0; i < count; ++i) {
        patterns[i] = cases[i].pattern;
    }
    for (ScanPath path : availablePaths()) {
        const std::uint8_t* results[count] = {};
        scanRegionsForPatternsOn(path, regions, 3, patterns, count, results);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(results[i], cases[i].expected)
                << scanPathName(path) << " batch: " << patterns[i];
            EXPECT_EQ(scanRegionsForPatternOn(path, regions, 3, patterns[i]), cases[i].expected)
                << scanPathName(path) << ": " << patterns[i];
        }
    }
}

// Random ranges and patterns, from a generator that makes matches, partial matches and copies
// that miss by one byte likely: small alphabets, patterns drawn from the alphabet, planted copies.
class CaseMaker {
  public:
    explicit CaseMaker(std::uint64_t seed) : random_(seed) {}

    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : random_() % n; }
    bool chance(unsigned percent) { return below(100) < percent; }

    std::uint64_t rangeSize() {
        switch (below(8)) {
        case 0:
            return below(40);
        case 1:
            return 64 + below(4096);
        default:
            return below(500);
        }
    }

    void fill(std::uint8_t* bytes, std::uint64_t size) {
        alphabet_.clear();
        const std::uint64_t letters = chance(40) ? 256 : 1 + below(4);
        for (std::uint64_t i = 0; i < letters; ++i) {
            alphabet_.push_back(static_cast<std::uint8_t>(letters == 256 ? i : random_()));
        }
        for (std::uint64_t i = 0; i < size; ++i) {
            bytes[i] = letter();
        }
    }

    std::uint8_t letter() { return alphabet_[below(alphabet_.size())]; }

    // Text of a random pattern, with its elements; malformed now and then.
    std::string pattern(std::vector<PatternByte>& elements) {
        elements.clear();
        const std::uint64_t length = chance(4) ? 0 : chance(4) ? 40 + below(60) : 1 + below(16);
        const unsigned wildcards = chance(5) ? 100 : static_cast<unsigned>(below(70));
        std::string text = chance(20) ? " " : "";
        for (std::uint64_t i = 0; i < length; ++i) {
            const bool wildcard = chance(wildcards);
            const std::uint8_t value = wildcard ? 0 : letter();
            elements.push_back({wildcard, value});
            char token[3];
            std::snprintf(token, sizeof token, chance(50) ? "%02x" : "%02X", value);
            text += wildcard ? (chance(50) ? "?" : "??") : token;
            text += chance(10) ? "\t " : " ";
        }
        if (chance(2)) {
            text += chance(50) ? "4" : "4G";
        }
        return text;
    }

    // A copy of the pattern at `offset`, its wildcards random; with `miss`, one fixed byte off.
    void plant(std::uint8_t* bytes, std::uint64_t size, std::uint64_t offset,
               const std::vector<PatternByte>& elements, bool miss) {
        std::vector<std::uint64_t> fixed;
        for (std::uint64_t j = 0; j < elements.size() && offset + j < size; ++j) {
            bytes[offset + j] = elements[j].wildcard ? letter() : elements[j].value;
            if (!elements[j].wildcard) {
                fixed.push_back(offset + j);
            }
        }
        if (miss && !fixed.empty()) {
            bytes[fixed[below(fixed.size())]] ^= static_cast<std::uint8_t>(1 + below(255));
        }
    }

  private:
    std::mt19937_64 random_;
    std::vector<std::uint8_t> alphabet_;
};

struct DifferentialCounts {
    std::uint64_t cases = 0;
    std::uint64_t matched = 0;
    std::uint64_t mismatches = 0;
};

// Parts of a range that a scan must not read: poisoned for the address sanitizer, which then
// reports any read of them. Without it, nothing.
class Unreadable {
  public:
    Unreadable() = default;
    Unreadable(const Unreadable&) = delete;
    Unreadable& operator=(const Unreadable&) = delete;
    ~Unreadable() {
        for (const MemoryRegion& r : parts_) {
            setPoisoned(r, false);
        }
    }
    void add(const std::uint8_t* base, std::uint64_t size) {
        parts_.push_back({base, size});
        setPoisoned(parts_.back(), true);
    }

  private:
    static void setPoisoned(const MemoryRegion& r, bool poisoned) {
#if defined(__SANITIZE_ADDRESS__)
        (poisoned ? __asan_poison_memory_region : __asan_unpoison_memory_region)(r.base, r.size);
#else
        (void)r;
        (void)poisoned;
#endif
    }
    std::vector<MemoryRegion> parts_;
};

// Region layouts where one of the frequency samples, laid evenly over the regions end to end,
// starts near a region's end, or inside a region shorter than a sample, with a gap of one to three
// bytes after the region. The sample must stay inside its region: the gaps are poisoned for the
// sanitizer, and, for builds without one, what they hold must not change the estimate.
TEST(PatternGuard, FrequencySamplesStayInsideTheirRegions) {
    constexpr std::uint64_t total = sampledRangeSize + 4096; // the regions' bytes together
    constexpr std::uint64_t step = (total - sampleLength) / (sampleCount - 1);
    const struct {
        std::uint64_t sample;      // the one at the region's end
        std::uint64_t inRegion;    // how many of its bytes lie before the end
        std::uint64_t shortRegion; // the length of the region it starts in; 0: a long one
        std::uint64_t gap;
    } cases[] = {
        {5, 1, 0, 1},     {20, 256, 0, 2},   {40, sampleLength - 1, 0, 3},
        {62, 100, 0, 1},  {12, 301, 301, 3}, {33, 1, sampleLength - 2, 2},
        {50, 64, 199, 1},
    };
    for (const auto& c : cases) {
        const std::string context = "sample " + std::to_string(c.sample) + " with " +
                                    std::to_string(c.inRegion) + " bytes in, short region " +
                                    std::to_string(c.shortRegion) + ", gap " +
                                    std::to_string(c.gap);
        // The regions' ends, in their own coordinates; a gap follows each but the last.
        const std::uint64_t end = c.sample * step + c.inRegion;
        std::vector<std::uint64_t> ends;
        if (c.shortRegion != 0) {
            ends.push_back(end - c.shortRegion);
        }
        ends.push_back(end);
        ends.push_back(total);
        // Each gap ends 8-aligned, where the sanitizer can poison it to the byte: the first
        // region starts where that holds for the first gap, and a short region with its gap
        // spans whole granules.
        const std::uint64_t lead = (8 - (ends[0] + c.gap) % 8) % 8;
        const std::uint64_t bytes = lead + total + c.gap * (ends.size() - 1);
        const auto block = std::make_unique<std::uint8_t[]>(bytes);
        std::mt19937 random(5);
        for (std::uint64_t i = 0; i < bytes; ++i) {
            // Never the bytes of the patterns below, so that only the planted copy matches.
            block[i] = static_cast<std::uint8_t>(random() % 0x40);
        }
        std::vector<MemoryRegion> regions;
        std::vector<std::uint8_t*> gaps;
        std::uint8_t* at = block.get() + lead;
        std::uint64_t start = 0;
        for (std::uint64_t e : ends) {
            regions.push_back({at, e - start});
            at += e - start;
            if (e != total) {
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at + c.gap) % 8, 0u) << context;
                gaps.push_back(at);
                at += c.gap;
            }
            start = e;
        }
        // Flush against the first gap, where a scan that ran on would see more.
        std::memcpy(gaps[0] - 4, "\xE8\x11\x4C\x8D", 4);
        const char* patterns[] = {"E8 ? 4C 8D", "E8 ? 4C 8D ?"};
        const auto estimate = [&](std::uint8_t gapBytes) {
            for (std::uint8_t* g : gaps) {
                std::memset(g, gapBytes, c.gap);
            }
            Unreadable unreadable;
            for (std::uint8_t* g : gaps) {
                unreadable.add(g, c.gap);
            }
            for (ScanPath path : availablePaths()) {
                const std::uint8_t* results[2] = {};
                scanRegionsForPatternsOn(path, regions.data(), regions.size(), patterns, 2,
                                         results);
                EXPECT_EQ(results[0], gaps[0] - 4) << context << " on " << scanPathName(path);
                EXPECT_EQ(results[1], nullptr) << context << " on " << scanPathName(path);
            }
            return estimateFrequency(regions.data(), regions.size());
        };
        const ByteFrequency zeros = estimate(0x00);
        const ByteFrequency ones = estimate(0xFF);
        EXPECT_EQ(std::memcmp(zeros.of, ones.of, sizeof zeros.of), 0) << context;
    }
}

// Patterns in one random range, each scanned alone on every path or all together in a batch.
// Split, the range becomes up to four regions, with unreadable gaps of up to three bytes (or
// none) between them.
void checkRange(CaseMaker& maker, std::uint64_t size, std::uint64_t patternCount, bool batched,
                DifferentialCounts& counts, bool split = false) {
    const std::uint64_t misalignment = maker.below(64);
    // The range ends with its allocation, where the sanitizer notices a read past the end.
    const auto block = std::make_unique<std::uint8_t[]>(misalignment + size);
    std::uint8_t* base = block.get() + misalignment;
    maker.fill(base, size);

    std::vector<std::string> texts;
    for (std::uint64_t k = 0; k < patternCount; ++k) {
        std::vector<PatternByte> elements;
        texts.push_back(maker.pattern(elements));
        const std::uint64_t copies = maker.below(4);
        for (std::uint64_t c = 0; c < copies && size > 0; ++c) {
            const bool nearEnd = maker.chance(25) && size > elements.size();
            const std::uint64_t offset =
                nearEnd ? size - elements.size() - maker.below(3) : maker.below(size);
            maker.plant(base, size, std::min(offset, size - 1), elements, maker.chance(50));
        }
    }

    std::vector<MemoryRegion> regions{{base, size}};
    Unreadable gaps;
    if (split) {
        std::vector<std::uint64_t> cuts;
        for (std::uint64_t c = maker.below(4); c > 0; --c) {
            cuts.push_back(maker.below(size + 1));
        }
        std::sort(cuts.begin(), cuts.end());
        regions.clear();
        std::uint64_t start = 0;
        for (std::uint64_t cut : cuts) {
            const std::uint64_t gapEnd = std::min(size, std::max(start, cut) + maker.below(4));
            if (cut > start) {
                regions.push_back({base + start, cut - start});
            }
            if (gapEnd > std::max(start, cut)) {
                gaps.add(base + std::max(start, cut), gapEnd - std::max(start, cut));
            }
            start = std::max(start, gapEnd);
        }
        regions.push_back({base + start, size - start});
    }

    std::vector<const char*> patterns;
    std::vector<const std::uint8_t*> expected;
    for (const std::string& t : texts) {
        patterns.push_back(t.c_str());
        expected.push_back(scanRegionsForPatternPlain(regions.data(), regions.size(), t.c_str()));
        counts.matched += expected.back() != nullptr;
    }
    counts.cases += patternCount;
    std::vector<const std::uint8_t*> results(patternCount);
    for (ScanPath path : availablePaths()) {
        if (batched) {
            scanRegionsForPatternsOn(path, regions.data(), regions.size(), patterns.data(),
                                     patternCount, results.data());
        } else {
            for (std::uint64_t k = 0; k < patternCount; ++k) {
                results[k] =
                    scanRegionsForPatternOn(path, regions.data(), regions.size(), patterns[k]);
            }
        }
        for (std::uint64_t k = 0; k < patternCount; ++k) {
            if (results[k] != expected[k]) {
                ++counts.mismatches;
                ADD_FAILURE() << scanPathName(path) << (batched ? " batched" : " single") << ": \""
                              << patterns[k] << "\" in " << size << " bytes as " << regions.size()
                              << " regions: plain " << (expected[k] ? expected[k] - base : -1)
                              << ", scan " << (results[k] ? results[k] - base : -1);
            }
        }
    }
}

TEST(PatternDifferential, EveryPathAgreesWithThePlainScan) {
    CaseMaker maker(20240611);
    DifferentialCounts counts;
    while (counts.cases < 100000 && counts.mismatches < 10) {
        // Batches of up to twelve, to take every route: one pattern or two over cached blocks,
        // more through the filter, more than eight sharing its buckets.
        const bool batched = maker.chance(60);
        const std::uint64_t patternCount = batched ? 1 + maker.below(12) : 1 + maker.below(3);
        // A third of the ranges in regions with gaps, as the readable parts of an image.
        checkRange(maker, maker.rangeSize(), patternCount, batched, counts, maker.chance(33));
    }
    EXPECT_EQ(counts.mismatches, 0u);
    // The generator must keep making matches as well as misses, or the comparison says little.
    EXPECT_GT(counts.matched, counts.cases / 5);
    EXPECT_LT(counts.matched, counts.cases * 4 / 5);
}

// Large ranges have their byte frequencies sampled before the anchors are chosen.
TEST(PatternDifferential, LargeRangesAgreeWithThePlainScan) {
    CaseMaker maker(7);
    DifferentialCounts counts;
    for (int i = 0; i < 4; ++i) {
        checkRange(maker, (5u << 20) + maker.below(4096), 10, i != 0, counts, i > 1);
    }
    EXPECT_EQ(counts.mismatches, 0u);
}

// Regions of very different sizes together, each an allocation of its own: sampling skips the
// ones too small for a sample and keeps the others' samples inside them.
TEST(PatternDifferential, RegionsOfEverySizeTogether) {
    CaseMaker maker(11);
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
    std::vector<MemoryRegion> regions;
    for (std::uint64_t size : {3ull, 700ull, (4ull << 20) + 17, 1ull, 511ull, 4096ull}) {
        blocks.push_back(std::make_unique<std::uint8_t[]>(size));
        maker.fill(blocks.back().get(), size);
        regions.push_back({blocks.back().get(), size});
    }
    std::sort(regions.begin(), regions.end(), [](const MemoryRegion& a, const MemoryRegion& b) {
        return std::less<const std::uint8_t*>()(a.base, b.base);
    });
    std::vector<std::string> texts;
    for (int k = 0; k < 12; ++k) {
        std::vector<PatternByte> elements;
        texts.push_back(maker.pattern(elements));
        const MemoryRegion& r = regions[maker.below(regions.size())];
        maker.plant(const_cast<std::uint8_t*>(r.base), r.size, maker.below(r.size), elements,
                    maker.chance(30));
    }
    std::vector<const char*> patterns;
    for (const std::string& t : texts) {
        patterns.push_back(t.c_str());
    }
    for (ScanPath path : availablePaths()) {
        std::vector<const std::uint8_t*> results(patterns.size());
        scanRegionsForPatternsOn(path, regions.data(), regions.size(), patterns.data(),
                                 patterns.size(), results.data());
        for (std::size_t k = 0; k < patterns.size(); ++k) {
            const std::uint8_t* expected =
                scanRegionsForPatternPlain(regions.data(), regions.size(), patterns[k]);
            EXPECT_EQ(results[k], expected) << scanPathName(path) << " batched: " << patterns[k];
            EXPECT_EQ(scanRegionsForPatternOn(path, regions.data(), regions.size(), patterns[k]),
                      expected)
                << scanPathName(path) << ": " << patterns[k];
        }
    }
}

} // namespace
