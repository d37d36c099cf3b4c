// Speed of the pattern scanner on the plugin's own workload: the eight game signatures, searched
// over a 96 MiB image of real x86-64 machine code (the code sections of this machine's shared
// libraries, tiled when they fall short), each signature planted once in the image's last
// 512 KiB. Each scan is set against memchr for a byte that does not occur in the image, the
// fastest pass over memory the C library offers, and against the plain reference scan. The batch
// of all eight runs over the whole image and over four regions of it, as the plugin scans an image
// with unreadable pages.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/pattern.h"
#include "game/signatures.h"
#include "quickflag.h"

namespace {

// 96 MiB, or 4 MiB with --quick: enough to show the benchmark works, too small for figures.
std::uint64_t imageSize = 96ull << 20;
constexpr std::uint64_t plantRegion = 512ull << 10;

// The plugin's signatures, in its search order, then the one that leads to the data-file list.
constexpr const char* signatures[] = {
    gameSignatures[0], gameSignatures[1], gameSignatures[2], gameSignatures[3],
    gameSignatures[4], gameSignatures[5], gameSignatures[6], dataFileListSignature,
};
static_assert(std::size(signatures) == gameSignatureCount + 1);
constexpr std::size_t signatureCount = std::size(signatures);

const char* const codeFolders[] = {"/usr/lib/x86_64-linux-gnu", "/usr/lib", "/usr/bin"};

template <typename T> T readAt(const std::vector<char>& file, std::uint64_t offset) {
    T value{};
    if (offset + sizeof value <= file.size()) {
        std::memcpy(&value, file.data() + offset, sizeof value);
    }
    return value;
}

// Appends the .text section of a 64-bit little-endian ELF file; anything else adds nothing.
void appendText(const std::vector<char>& file, std::vector<std::uint8_t>& out) {
    if (file.size() < 64 || std::memcmp(file.data(),
                                        "\x7f"
                                        "ELF\x02\x01",
                                        6) != 0) {
        return;
    }
    const auto sectionTable = readAt<std::uint64_t>(file, 0x28);
    const auto entrySize = readAt<std::uint16_t>(file, 0x3A);
    const auto sectionCount = readAt<std::uint16_t>(file, 0x3C);
    const auto namesIndex = readAt<std::uint16_t>(file, 0x3E);
    const auto header = [&](std::uint64_t i) { return sectionTable + i * entrySize; };
    const auto names = readAt<std::uint64_t>(file, header(namesIndex) + 0x18);
    for (std::uint64_t i = 0; i < sectionCount; ++i) {
        const auto name = names + readAt<std::uint32_t>(file, header(i));
        const auto offset = readAt<std::uint64_t>(file, header(i) + 0x18);
        const auto size = readAt<std::uint64_t>(file, header(i) + 0x20);
        if (name + 6 <= file.size() && std::memcmp(file.data() + name, ".text", 6) == 0 &&
            offset + size <= file.size()) {
            out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(offset),
                       file.begin() + static_cast<std::ptrdiff_t>(offset + size));
            return;
        }
    }
}

// Code sections of the libraries and programs in codeFolders, in file name order, until there
// are `wanted` bytes or no more files.
std::vector<std::uint8_t> machineCode(std::uint64_t wanted) {
    std::vector<std::filesystem::path> files;
    std::set<std::filesystem::path> seen;
    for (const char* folder : codeFolders) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            // Library names are mostly links to one file; read each file once.
            if (entry.is_regular_file(error) && !entry.is_symlink(error) &&
                seen.insert(std::filesystem::canonical(entry.path(), error)).second) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::uint8_t> code;
    for (const auto& path : files) {
        if (code.size() >= wanted) {
            break;
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
        appendText(file, code);
    }
    return code;
}

std::vector<PatternByte> elementsOf(const char* signature) {
    std::vector<PatternByte> elements;
    parsePattern(signature, elements);
    return elements;
}

struct Workload {
    std::uint8_t* image = nullptr;
    std::uint64_t planted[signatureCount] = {};
    std::uint8_t absentByte = 0;
    std::uint64_t codeBytes = 0;
};

Workload workload;

void fail(const char* what) {
    std::fprintf(stderr, "pattern_bench: %s\n", what);
    std::exit(1);
}

// The image, built once: real code tiled to 96 MiB, one byte value removed for memchr to miss,
// accidental copies of the signatures broken, and each signature written once near the end.
void buildWorkload() {
    Workload& w = workload;
    const std::vector<std::uint8_t> code = machineCode(imageSize);
    if (code.empty()) {
        fail("found no x86-64 code to build the image from");
    }
    w.codeBytes = std::min<std::uint64_t>(code.size(), imageSize);
    w.image = static_cast<std::uint8_t*>(std::aligned_alloc(4096, imageSize));
    if (w.image == nullptr) {
        fail("no memory for the image");
    }
    for (std::uint64_t at = 0; at < imageSize; at += code.size()) {
        std::memcpy(w.image + at, code.data(),
                    std::min<std::uint64_t>(code.size(), imageSize - at));
    }

    // The rarest byte that no signature uses becomes int3, which none uses either.
    std::uint64_t counts[256] = {};
    for (std::uint64_t i = 0; i < imageSize; ++i) {
        ++counts[w.image[i]];
    }
    bool used[256] = {};
    used[0xCC] = true;
    for (const char* s : signatures) {
        for (const PatternByte& e : elementsOf(s)) {
            used[e.value] = used[e.value] || !e.wildcard;
        }
    }
    int rarest = -1;
    for (int v = 0; v < 256; ++v) {
        if (!used[v] && (rarest < 0 || counts[v] < counts[rarest])) {
            rarest = v;
        }
    }
    w.absentByte = static_cast<std::uint8_t>(rarest);
    std::replace(w.image, w.image + imageSize, w.absentByte, std::uint8_t{0xCC});

    for (std::size_t i = 0; i < signatureCount; ++i) {
        const std::vector<PatternByte> elements = elementsOf(signatures[i]);
        std::size_t firstFixed = 0;
        while (elements[firstFixed].wildcard) {
            ++firstFixed;
        }
        // A copy that real code happens to hold would end the scan early.
        while (const std::uint8_t* hit = scanForPattern(w.image, imageSize, signatures[i])) {
            w.image[hit - w.image + static_cast<std::ptrdiff_t>(firstFixed)] = 0xCC;
        }
        w.planted[i] = imageSize - plantRegion + i * (plantRegion / signatureCount) + 17;
        for (std::size_t j = 0; j < elements.size(); ++j) {
            if (!elements[j].wildcard) {
                w.image[w.planted[i] + j] = elements[j].value;
            }
        }
    }
    for (std::size_t i = 0; i < signatureCount; ++i) {
        if (scanForPatternPlain(w.image, imageSize, signatures[i]) != w.image + w.planted[i]) {
            fail("a planted signature is not the first match");
        }
    }
}

std::uint64_t scannedBytes(std::size_t i) {
    return workload.planted[i] + elementsOf(signatures[i]).size();
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool memchrPassMisses() {
    const void* hit = std::memchr(workload.image, workload.absentByte, imageSize);
    benchmark::DoNotOptimize(hit);
    return hit == nullptr;
}

void benchMemchr(benchmark::State& state) {
    for (auto _ : state) {
        if (!memchrPassMisses()) {
            state.SkipWithError("memchr found its absent byte");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * imageSize));
}

// Each iteration runs `passes` memchr passes right before the timed scan, so that the two are
// compared under the same conditions of a machine whose other load comes and goes.
template <typename Scan>
void timeAgainstMemchr(benchmark::State& state, std::uint64_t bytes, int passes, Scan scan) {
    double memchrSeconds = 0;
    double scanSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < passes; ++i) {
            memchrPassMisses();
        }
        memchrSeconds += secondsSince(start);
        const Clock::time_point scanStart = Clock::now();
        const bool right = scan();
        const double seconds = secondsSince(scanStart);
        scanSeconds += seconds;
        state.SetIterationTime(seconds);
        if (!right) {
            state.SkipWithError("wrong match");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    // For one pass, throughput as a fraction of memchr's; for several, time as a fraction.
    state.counters["vs_memchr"] = passes == 1 ? (static_cast<double>(bytes) / scanSeconds) /
                                                    (static_cast<double>(imageSize) / memchrSeconds)
                                              : scanSeconds / memchrSeconds;
}

void benchSignature(benchmark::State& state, ScanPath path, std::size_t i) {
    const Workload& w = workload;
    timeAgainstMemchr(state, scannedBytes(i), 1, [&] {
        const std::uint8_t* hit = scanForPatternOn(path, w.image, imageSize, signatures[i]);
        benchmark::DoNotOptimize(hit);
        return hit == w.image + w.planted[i];
    });
}

void benchBatch(benchmark::State& state, ScanPath path) {
    const Workload& w = workload;
    timeAgainstMemchr(state, imageSize, signatureCount, [&] {
        const std::uint8_t* hits[signatureCount];
        scanForPatternsOn(path, w.image, imageSize, signatures, signatureCount, hits);
        benchmark::DoNotOptimize(hits);
        bool right = true;
        for (std::size_t i = 0; i < signatureCount; ++i) {
            right = right && hits[i] == w.image + w.planted[i];
        }
        return right;
    });
}

// The batch as the plugin makes it when pages of the image cannot be read: over four regions, the
// image less a page at a quarter, half and three quarters of it (the pages stay readable here, so
// that memchr can pass over the whole image).
void benchBatchInRegions(benchmark::State& state, ScanPath path) {
    const Workload& w = workload;
    constexpr std::uint64_t page = 4096;
    MemoryRegion regions[4];
    std::uint64_t start = 0;
    for (int k = 0; k < 4; ++k) {
        const std::uint64_t end = k == 3 ? imageSize : imageSize / 4 * (k + 1);
        regions[k] = {w.image + start, end - start};
        start = end + page;
    }
    timeAgainstMemchr(state, imageSize, signatureCount, [&] {
        const std::uint8_t* hits[signatureCount];
        scanRegionsForPatternsOn(path, regions, 4, signatures, signatureCount, hits);
        benchmark::DoNotOptimize(hits);
        bool right = true;
        for (std::size_t i = 0; i < signatureCount; ++i) {
            right = right && hits[i] == w.image + w.planted[i];
        }
        return right;
    });
}

void benchPlain(benchmark::State& state, std::size_t i) {
    const Workload& w = workload;
    for (auto _ : state) {
        const std::uint8_t* hit = scanForPatternPlain(w.image, imageSize, signatures[i]);
        benchmark::DoNotOptimize(hit);
        if (hit != w.image + w.planted[i]) {
            state.SkipWithError("wrong match");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * scannedBytes(i)));
}

// Keeps the median time and memchr ratio of every benchmark for the summary at the end.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    using ConsoleReporter::ConsoleReporter;

    struct Figures {
        double seconds;
        double vsMemchr;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.aggregate_name == "median" ||
                (run.run_type == Run::RT_Iteration && !figures_.contains(name))) {
                const auto ratio = run.counters.find("vs_memchr");
                figures_[name] = {run.GetAdjustedRealTime() /
                                      benchmark::GetTimeUnitMultiplier(run.time_unit),
                                  ratio == run.counters.end() ? 0.0 : ratio->second.value};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    Figures of(const std::string& name) const {
        const auto it = figures_.find(name);
        return it == figures_.end() ? Figures{0, 0} : it->second;
    }

  private:
    std::map<std::string, Figures> figures_;
};

std::string signatureName(const char* kind, std::size_t i) {
    return std::string(kind) + "/sig" + std::to_string(i + 1);
}

double gigabytesPerSecond(std::uint64_t bytes, double seconds) {
    return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e9 : 0;
}

void printSummary(const SummaryReporter& r, const std::vector<ScanPath>& paths) {
    std::printf("\n%llu MiB image from %llu bytes of x86-64 code; memchr alone %.2f GB/s "
                "(10^9 bytes a second).\nx memchr: each scan's throughput as a fraction of a "
                "memchr pass run right before it.\n",
                static_cast<unsigned long long>(imageSize >> 20),
                static_cast<unsigned long long>(workload.codeBytes),
                gigabytesPerSecond(imageSize, r.of("memchr").seconds));
    std::printf("%-9s", "signature");
    for (ScanPath p : paths) {
        std::printf("  %6s GB/s  x memchr", scanPathName(p));
    }
    std::printf("  plain GB/s  %s faster\n", scanPathName(paths.front()));
    for (std::size_t i = 0; i < signatureCount; ++i) {
        std::printf("%-9zu", i + 1);
        for (ScanPath p : paths) {
            const auto f = r.of(signatureName(scanPathName(p), i));
            std::printf("  %11.2f  %8.3f", gigabytesPerSecond(scannedBytes(i), f.seconds),
                        f.vsMemchr);
        }
        const double plain = r.of(signatureName("plain", i)).seconds;
        const double fast = r.of(signatureName(scanPathName(paths.front()), i)).seconds;
        std::printf("  %10.3f  %10.1fx\n", gigabytesPerSecond(scannedBytes(i), plain),
                    fast > 0 ? plain / fast : 0);
    }
    for (ScanPath p : paths) {
        const auto f = r.of(std::string("batch/") + scanPathName(p));
        std::printf("All eight in one batch on %s: %.2f ms, %.3f of the time of eight memchr "
                    "passes\n",
                    scanPathName(p), f.seconds * 1e3, f.vsMemchr);
    }
    for (ScanPath p : paths) {
        const auto f = r.of(std::string("batch-in-regions/") + scanPathName(p));
        std::printf("All eight in one batch over four regions on %s: %.2f ms, %.3f of the time of "
                    "eight memchr passes\n",
                    scanPathName(p), f.seconds * 1e3, f.vsMemchr);
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = takeQuickFlag(argc, argv);
    if (quick) {
        imageSize = 4ull << 20;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    buildWorkload();

    std::vector<ScanPath> paths;
    for (ScanPath p : {ScanPath::avx2, ScanPath::sse2}) {
        if (scanPathAvailable(p)) {
            paths.push_back(p);
        }
    }
    const auto repeated = [quick](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)
            ->MinTime(quick ? 0.001 : 0.2)
            ->Repetitions(quick ? 1 : 5)
            ->ReportAggregatesOnly(true);
    };
    repeated(benchmark::RegisterBenchmark("memchr", benchMemchr));
    for (ScanPath p : paths) {
        for (std::size_t i = 0; i < signatureCount; ++i) {
            repeated(benchmark::RegisterBenchmark(signatureName(scanPathName(p), i).c_str(),
                                                  benchSignature, p, i)
                         ->UseManualTime());
        }
    }
    for (ScanPath p : paths) {
        repeated(benchmark::RegisterBenchmark((std::string("batch/") + scanPathName(p)).c_str(),
                                              benchBatch, p)
                     ->UseManualTime());
    }
    for (ScanPath p : paths) {
        repeated(benchmark::RegisterBenchmark(
                     (std::string("batch-in-regions/") + scanPathName(p)).c_str(),
                     benchBatchInRegions, p)
                     ->UseManualTime());
    }
    // The reference scan takes the better part of a second per signature: two runs each.
    for (std::size_t i = 0; i < signatureCount; ++i) {
        benchmark::RegisterBenchmark(signatureName("plain", i).c_str(), benchPlain, i)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(quick ? 1 : 2);
    }

    // A reporter of our own does not follow the library's --benchmark_color: colour only on a
    // terminal, as that flag's default has it.
    SummaryReporter reporter(isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Defaults
                                                        : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter, paths);
    benchmark::Shutdown();
    std::free(workload.image);
    return 0;
}
