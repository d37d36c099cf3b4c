// Speed of the pattern scanner on the plugin's real workload: the eight game signatures, searched
// over a 96 MiB image of real x86-64 machine code (the code sections of this machine's shared
// libraries, tiled when they fall short), each signature planted once in the image's last 512 KiB.
// Every scan is compared with memchr for a byte that does not occur in the image, the fastest
// pass over memory that the C library offers, and with the plain reference scan.
#include <benchmark/benchmark.h>

#include <algorithm>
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

namespace {

constexpr std::uint64_t imageSize = 96ull << 20;
constexpr std::uint64_t plantRegion = 512ull << 10;

// The plugin's signatures, in its search order; the last one leads to the data-file list.
constexpr const char* signatures[] = {
    "40 53 48 83 EC 20 8B D9 48 8D 0D ? ? ? ? E8 ? ? ? ? 83 FB 01 75 2A",
    "41 BE 04 00 00 00 41 3B CE 75 29 E8 ? ? ? ? 33 C9",
    "83 FA 01 75 43 48 8B 0D ? ? ? ? 48 83 64 24 20 00",
    "48 83 EC 48 48 8B 05 ? ? ? ? 4C 8B 0D ? ? ? ? 4D 85 C0 49 0F 45 C0",
    "48 8D 0D ? ? ? ? 45 33 C0 E8 ? ? ? ? EB 11 83 F9 04",
    "48 8B CE 48 89 46 28",
    "48 8D 0D ? ? ? ? 8B D3 E8 ? ? ? ? 48 8D 0D ? ? ? ? E8 ? ? ? ? E8",
    "48 8B C8 E8 ?? ?? ?? ?? 48 83 3D ?? ?? ?? ?? 00 75 2B B9 08 01 00 00",
};
constexpr std::size_t signatureCount = std::size(signatures);

const std::vector<std::string> codeFolders = {"/usr/lib/x86_64-linux-gnu", "/usr/lib", "/usr/bin"};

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

std::vector<std::uint8_t> machineCode(std::uint64_t wanted) {
    std::vector<std::filesystem::path> files;
    std::set<std::filesystem::path> seen;
    for (const std::string& folder : codeFolders) {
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

struct Element {
    bool wildcard;
    std::uint8_t value;
};

std::vector<Element> parse(const char* signature) {
    std::vector<PatternByte> bytes;
    parsePattern(signature, bytes);
    std::vector<Element> out;
    for (const PatternByte& b : bytes) {
        out.push_back({b.wildcard, b.value});
    }
    return out;
}

struct Workload {
    std::uint8_t* image = nullptr;
    std::uint64_t planted[signatureCount] = {};
    std::uint8_t absentByte = 0;
    std::uint64_t sourceBytes = 0;
};

Workload& workload() {
    static Workload w;
    return w;
}

void fail(const char* what) {
    std::fprintf(stderr, "pattern_bench: %s\n", what);
    std::exit(1);
}

// The image, built once: real code tiled to 96 MiB, one byte value removed for memchr to miss,
// earlier accidental copies of the signatures broken, and each signature written once near the end.
void buildWorkload() {
    Workload& w = workload();
    const std::vector<std::uint8_t> code = machineCode(imageSize);
    if (code.empty()) {
        fail("found no x86-64 code to build the image from");
    }
    w.sourceBytes = std::min<std::uint64_t>(code.size(), imageSize);
    w.image = static_cast<std::uint8_t*>(std::aligned_alloc(4096, imageSize));
    for (std::uint64_t at = 0; at < imageSize; at += code.size()) {
        std::memcpy(w.image + at, code.data(),
                    std::min<std::uint64_t>(code.size(), imageSize - at));
    }

    // The rarest byte no signature uses becomes int3, which none uses either, so that memchr
    // passes over the whole image without a hit.
    std::uint64_t counts[256] = {};
    for (std::uint64_t i = 0; i < imageSize; ++i) {
        ++counts[w.image[i]];
    }
    bool used[256] = {};
    used[0xCC] = true;
    for (const char* s : signatures) {
        for (const Element& e : parse(s)) {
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
        const std::vector<Element> elements = parse(signatures[i]);
        std::size_t firstFixed = 0;
        while (elements[firstFixed].wildcard) {
            ++firstFixed;
        }
        // A copy that real code happens to contain would end the scan early.
        while (const std::uint8_t* hit = scanForPattern(w.image, imageSize, signatures[i])) {
            const_cast<std::uint8_t*>(hit)[firstFixed] = 0xCC;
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

const char* pathName(ScanPath path) {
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

void scannedBytes(benchmark::State& state, std::uint64_t perIteration) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * perIteration));
}

void benchMemchr(benchmark::State& state) {
    const Workload& w = workload();
    for (auto _ : state) {
        const void* hit = std::memchr(w.image, w.absentByte, imageSize);
        benchmark::DoNotOptimize(hit);
        if (hit != nullptr) {
            state.SkipWithError("memchr found its absent byte");
        }
    }
    scannedBytes(state, imageSize);
}

void benchEightMemchr(benchmark::State& state) {
    const Workload& w = workload();
    for (auto _ : state) {
        for (std::size_t i = 0; i < signatureCount; ++i) {
            const void* hit = std::memchr(w.image, w.absentByte, imageSize);
            benchmark::DoNotOptimize(hit);
        }
    }
    scannedBytes(state, signatureCount * imageSize);
}

void benchSignature(benchmark::State& state, ScanPath path, std::size_t i, bool plain) {
    const Workload& w = workload();
    const std::uint8_t* expected = w.image + w.planted[i];
    for (auto _ : state) {
        const std::uint8_t* hit = plain ? scanForPatternPlain(w.image, imageSize, signatures[i])
                                        : scanForPatternOn(path, w.image, imageSize, signatures[i]);
        benchmark::DoNotOptimize(hit);
        if (hit != expected) {
            state.SkipWithError("wrong match");
        }
    }
    scannedBytes(state, w.planted[i] + parse(signatures[i]).size());
}

void benchBatch(benchmark::State& state, ScanPath path) {
    const Workload& w = workload();
    const std::uint8_t* hits[signatureCount];
    for (auto _ : state) {
        scanForPatternsOn(path, w.image, imageSize, signatures, signatureCount, hits);
        benchmark::DoNotOptimize(hits);
        for (std::size_t i = 0; i < signatureCount; ++i) {
            if (hits[i] != w.image + w.planted[i]) {
                state.SkipWithError("wrong match");
            }
        }
    }
    scannedBytes(state, imageSize);
}

// Keeps the median time of every benchmark for the summary of ratios at the end.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.aggregate_name == "median" ||
                (run.run_type == Run::RT_Iteration && !seconds.contains(name))) {
                seconds[name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

std::string signatureName(const char* kind, std::size_t i) {
    return std::string(kind) + "/sig" + std::to_string(i + 1);
}

void printSummary(const std::map<std::string, double>& seconds,
                  const std::vector<ScanPath>& paths) {
    const Workload& w = workload();
    const auto time = [&](const std::string& name) {
        const auto it = seconds.find(name);
        return it == seconds.end() ? 0.0 : it->second;
    };
    const double memchrSeconds = time("memchr");
    const double memchrRate = memchrSeconds > 0 ? imageSize / memchrSeconds / 1e9 : 0;
    std::printf("\nImage: %llu MiB of x86-64 code from %llu bytes of .text sections; memchr %.2f "
                "GB/s\n",
                static_cast<unsigned long long>(imageSize >> 20),
                static_cast<unsigned long long>(w.sourceBytes), memchrRate);
    std::printf("%-6s", "sig");
    for (ScanPath p : paths) {
        std::printf("  %6s GB/s  x memchr", pathName(p));
    }
    std::printf("   plain GB/s  %s/plain\n", pathName(paths.front()));
    for (std::size_t i = 0; i < signatureCount; ++i) {
        const double bytes = static_cast<double>(w.planted[i]);
        std::printf("%-6zu", i + 1);
        for (ScanPath p : paths) {
            const double s = time(signatureName(pathName(p), i));
            const double rate = s > 0 ? bytes / s / 1e9 : 0;
            std::printf("  %11.2f  %8.3f", rate, memchrRate > 0 ? rate / memchrRate : 0);
        }
        const double plain = time(signatureName("plain", i));
        const double fast = time(signatureName(pathName(paths.front()), i));
        std::printf("  %11.3f  %9.1f\n", plain > 0 ? bytes / plain / 1e9 : 0,
                    fast > 0 ? plain / fast : 0);
    }
    const double eight = time("memchr_x8");
    for (ScanPath p : paths) {
        const double batch = time(std::string("batch/") + pathName(p));
        std::printf("batch of all eight, %s: %.2f ms; eight memchr passes: %.2f ms; ratio %.3f\n",
                    pathName(p), batch * 1e3, eight * 1e3, eight > 0 ? batch / eight : 0);
    }
}

} // namespace

int main(int argc, char** argv) {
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
    const auto repeated = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->MinTime(0.2)->Repetitions(5)->ReportAggregatesOnly(true);
    };
    repeated(benchmark::RegisterBenchmark("memchr", benchMemchr));
    for (ScanPath p : paths) {
        for (std::size_t i = 0; i < signatureCount; ++i) {
            repeated(benchmark::RegisterBenchmark(signatureName(pathName(p), i).c_str(),
                                                  benchSignature, p, i, false));
        }
    }
    for (std::size_t i = 0; i < signatureCount; ++i) {
        benchmark::RegisterBenchmark(signatureName("plain", i).c_str(), benchSignature,
                                     ScanPath::scalar, i, true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    }
    repeated(benchmark::RegisterBenchmark("memchr_x8", benchEightMemchr));
    for (ScanPath p : paths) {
        repeated(benchmark::RegisterBenchmark((std::string("batch/") + pathName(p)).c_str(),
                                              benchBatch, p));
    }

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter.seconds, paths);
    benchmark::Shutdown();
    std::free(workload().image);
    return 0;
}
