// Byte-pattern search over a range of memory: the plugin's only way of finding game code and
// data. A pattern is text of two-digit hexadecimal byte tokens and "?"/"??" wildcards separated by
// white space. Free of Windows; the main module's extent comes from game/image.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One parsed element of a pattern.
struct PatternByte {
    bool wildcard;      // matches any byte
    std::uint8_t value; // the byte to match when not a wildcard; 0 for a wildcard
};

// The value of a two-character hexadecimal token; 0 when the token does not read as hexadecimal.
std::uint8_t parseHexByte(const std::string& token);

// Splits `pattern` into elements. False, with `elements` unspecified, when a token is neither a
// wildcard (first character "?") nor exactly two hexadecimal digits.
bool parsePattern(const char* pattern, std::vector<PatternByte>& elements);

// The lowest address in [base, base + size) where `pattern` matches, or null when it does not
// occur or is malformed. Never reads a byte outside the range; a malformed pattern reads none.
// A pattern without tokens matches at base when size is greater than 0.
const std::uint8_t* scanForPattern(const std::uint8_t* base, std::uint64_t size,
                                   const char* pattern);

// The same answers as scanForPattern for every pattern, found in one pass over the range so that
// each part of it is read from memory once. results[i] belongs to patterns[i].
void scanForPatterns(const std::uint8_t* base, std::uint64_t size, const char* const* patterns,
                     std::size_t count, const std::uint8_t** results);

// A stretch of memory that may be read, such as the readable pages of a module's image.
struct MemoryRegion {
    const std::uint8_t* base;
    std::uint64_t size;
};

// scanForPatterns over several regions, given in ascending address order without overlap: each
// pattern's answer is its match at the lowest address. A match never spans two regions, even
// adjacent ones (callers join adjacent regions), and no byte outside the regions is read. Byte
// frequencies are sampled over all of them together, so that the plan suits the whole image.
void scanRegionsForPatterns(const MemoryRegion* regions, std::size_t regionCount,
                            const char* const* patterns, std::size_t count,
                            const std::uint8_t** results);

// The instruction sets a scan can run on, narrowest first. scanForPattern and scanForPatterns use
// the widest one that the CPU offers, chosen at run time; tests and benchmarks name one to compare.
enum class ScanPath { scalar, sse2, avx2 };

// Whether this CPU can run `path`. The scalar and SSE2 paths are always available on x86-64.
bool scanPathAvailable(ScanPath path);

// "scalar", "sse2" or "avx2", for reports.
const char* scanPathName(ScanPath path);

// The widest path this CPU can run.
ScanPath widestScanPath();

// scanForPattern, scanForPatterns and their forms over regions on a given path; a path the CPU
// cannot run falls back to the widest one it can. Every path gives the same answers.
const std::uint8_t* scanForPatternOn(ScanPath path, const std::uint8_t* base, std::uint64_t size,
                                     const char* pattern);
void scanForPatternsOn(ScanPath path, const std::uint8_t* base, std::uint64_t size,
                       const char* const* patterns, std::size_t count,
                       const std::uint8_t** results);
const std::uint8_t* scanRegionsForPatternOn(ScanPath path, const MemoryRegion* regions,
                                            std::size_t regionCount, const char* pattern);
void scanRegionsForPatternsOn(ScanPath path, const MemoryRegion* regions, std::size_t regionCount,
                              const char* const* patterns, std::size_t count,
                              const std::uint8_t** results);

// The plain left-to-right scan that defines the answers: every offset, every element, no skip.
// Kept as the reference for tests and benchmarks.
const std::uint8_t* scanForPatternPlain(const std::uint8_t* base, std::uint64_t size,
                                        const char* pattern);
// The plain scan over each region in turn: the first region's first match.
const std::uint8_t* scanRegionsForPatternPlain(const MemoryRegion* regions, std::size_t regionCount,
                                               const char* pattern);
