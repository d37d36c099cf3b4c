// The XML check over a realistic plugin folder: fifteen timecycle-sized files plus one of each
// other XML file the pass reloads, about 2 MB in all, made here in the shape of the game's files
// (nested elements, attributes, long runs of numbers). Prints the time to check the whole set and
// the throughput; the goal is the whole set in under 10 ms. Then the check as check_files makes
// it since it notes shapes: each file of a second version of the set (other numbers, the same
// shapes) checked with its shape gathered by the same parse and compared with the first
// version's; the goal is 2 MB in under 15 ms. Last, the first set with a comment the game reads
// though XML does not near the end of each file, as mod files have them: expat refuses it late,
// and the check judges a blanked copy again; the goal is still the whole set in under 10 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bestof.h"
#include "quickflag.h"
#include "reload/shapes.h"
#include "reload/xmlcheck.h"

namespace {

struct File {
    std::string name;
    std::string bytes;
};

std::vector<File> files;
std::size_t totalBytes;
// The set saved again with other numbers, and the shapes of the first version: the reference.
std::vector<File> saved;
std::vector<XmlShape> references;
// The first set with "<!--- Big Blue Flare --->" before each file's last end tag.
std::vector<File> commented;

// Deterministic numbers with the game's six decimals, so every run checks the same bytes.
std::string numbers(unsigned& seed, int count) {
    std::string text;
    char value[24];
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        std::snprintf(value, sizeof value, "%s%u.%06u", i == 0 ? "" : " ", (seed >> 24) % 4,
                      (seed >> 4) % 1000000);
        text += value;
    }
    return text;
}

// A file of `regions` regions of `variables` variables, each a row of `columns` numbers.
std::string keyframeFile(const char* root, unsigned seed, int regions, int variables, int columns) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + std::string(root) +
                       " version=\"1.000000\">\r\n";
    text += "\t<!-- made for the benchmark -->\r\n\t<cycle name=\"RAIN\" regions=\"" +
            std::to_string(regions) + "\">\r\n";
    for (int r = 0; r < regions; ++r) {
        text += "\t\t<region name=\"" + std::string(r == 0 ? "GLOBAL" : "URBAN") + "\">\r\n";
        for (int v = 0; v < variables; ++v) {
            const std::string name = "var_" + std::to_string(v) + "_col";
            text += "\t\t\t<" + name + ">" + numbers(seed, columns) + "</" + name + ">\r\n";
        }
        text += "\t\t</region>\r\n";
    }
    return text + "\t</cycle>\r\n</" + root + ">\r\n";
}

// An item list with attributes, as the lens flare and weather files are.
std::string itemFile(const char* root, unsigned seed, int items) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + std::string(root) +
                       ">\r\n\t<Items>\r\n";
    for (int i = 0; i < items; ++i) {
        text += "\t\t<Item type=\"CFlareFX\">\r\n\t\t\t<fDistFromLight value=\"" +
                numbers(seed, 1) + "\" />\r\n\t\t\t<fSize value=\"" + numbers(seed, 1) +
                "\" />\r\n\t\t\t<color value=\"0xFF" + std::to_string(seed % 1000000) +
                "\" />\r\n\t\t\t<texture>flare_&amp;_" + std::to_string(i) +
                "</texture>\r\n\t\t</Item>\r\n";
    }
    return text + "\t</Items>\r\n</" + root + ">\r\n";
}

// One version of the set; `seed` gives its numbers.
std::vector<File> makeSet(bool quick, unsigned seed) {
    std::vector<File> set;
    const int timecycles = quick ? 1 : 15;
    for (int i = 0; i < timecycles; ++i) {
        // About 105 KB each, the size of the game's weather timecycles.
        set.push_back({"timecycle" + std::to_string(i),
                       keyframeFile("timecycle_keyframe_data", seed + 7u + i, 2, 150, 39)});
    }
    set.push_back({"clouds.xml", keyframeFile("CloudSettingsMap", seed + 101, 4, 40, 20)});
    set.push_back({"watertune.xml", itemFile("CWaterTune", seed + 102, 20)});
    set.push_back({"vfxlightningsettings.xml", itemFile("CVfxLightningSettings", seed + 103, 30)});
    set.push_back({"weather.xml", itemFile("CWeatherTypeList", seed + 104, 120)});
    set.push_back({"cloudkeyframes.xml", keyframeFile("CloudKeyframes", seed + 105, 2, 60, 13)});
    for (const char* lens : {"lensflare_m.xml", "lensflare_f.xml", "lensflare_t.xml"}) {
        set.push_back({lens, itemFile("CLensFlares", seed + 106, 90)});
    }
    return set;
}

void buildSet(bool quick) {
    files = makeSet(quick, 0);
    saved = makeSet(quick, 1000);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const File& file = files[i];
        XmlShape reference;
        XmlShape shape;
        if (!checkXml(file.bytes.data(), file.bytes.size(), &reference).wellFormed ||
            !checkXml(saved[i].bytes.data(), saved[i].bytes.size(), &shape).wellFormed) {
            std::fprintf(stderr, "benchmark file %s is not well-formed\n", file.name.c_str());
            std::exit(1);
        }
        // New numbers alone: the comparison walks every element and finds nothing to note.
        if (!shapeDifferences(reference, shape).empty() || reference.elements.empty()) {
            std::fprintf(stderr, "benchmark file %s changed shape\n", file.name.c_str());
            std::exit(1);
        }
        references.push_back(std::move(reference));
        totalBytes += file.bytes.size();
        File withComment = file;
        withComment.bytes.insert(withComment.bytes.rfind("</"), "<!--- Big Blue Flare --->\r\n");
        const XmlCheck noted = checkXml(withComment.bytes.data(), withComment.bytes.size());
        if (!noted.wellFormed || noted.commentHyphen.line == 0) {
            std::fprintf(stderr, "benchmark file %s with its comment is not noted\n",
                         file.name.c_str());
            std::exit(1);
        }
        commented.push_back(std::move(withComment));
    }
}

void checkSet(benchmark::State& state) {
    for (auto _ : state) {
        for (const File& file : files) {
            benchmark::DoNotOptimize(checkXml(file.bytes.data(), file.bytes.size()));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes));
    state.counters["files"] = static_cast<double>(files.size());
}

// What check_files does with each file of a save: one parse judges it and gathers its shape,
// which is then held against the reference.
void checkAndCompare() {
    for (std::size_t i = 0; i < saved.size(); ++i) {
        XmlShape shape;
        benchmark::DoNotOptimize(checkXml(saved[i].bytes.data(), saved[i].bytes.size(), &shape));
        benchmark::DoNotOptimize(shapeDifferences(references[i], shape));
    }
}

void checkAndCompareSet(benchmark::State& state) {
    for (auto _ : state) {
        checkAndCompare();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes));
    state.counters["files"] = static_cast<double>(saved.size());
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = takeQuickFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    buildSet(quick);
    benchmark::RegisterBenchmark("xml_check/whole_set", checkSet)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(quick ? 0.001 : 0.5)
        ->Repetitions(quick ? 1 : 5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("xml_check/whole_set_shapes_compared", checkAndCompareSet)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(quick ? 0.001 : 0.5)
        ->Repetitions(quick ? 1 : 5)
        ->ReportAggregatesOnly(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Summary lines in plain words, from a separate timing of the same work.
    const int rounds = quick ? 3 : 200;
    const double megabytes = static_cast<double>(totalBytes) / 1e6;
    const double checked = bestOf(rounds, [] {
        for (const File& file : files) {
            benchmark::DoNotOptimize(checkXml(file.bytes.data(), file.bytes.size()));
        }
    });
    std::printf("XML check of %zu files, %.2f MB in all: %.2f ms for the whole set at best of %d, "
                "%.0f MB/s (goal: under 10 ms)\n",
                files.size(), megabytes, checked, rounds, megabytes / (checked / 1e3));
    const double compared = bestOf(rounds, checkAndCompare);
    std::printf("XML check with shapes gathered and compared, the same files saved with other "
                "numbers: %.2f ms for the whole set at best of %d, %.2f ms per 2 MB, %.0f MB/s "
                "(goal: 2 MB under 15 ms)\n",
                compared, rounds, compared * 2 / megabytes, megabytes / (compared / 1e3));
    const double noted = bestOf(rounds, [] {
        for (const File& file : commented) {
            benchmark::DoNotOptimize(checkXml(file.bytes.data(), file.bytes.size()));
        }
    });
    std::printf("XML check of the same files, each with a comment the game reads near its end: "
                "%.2f ms for the whole set at best of %d, %.0f MB/s (goal: under 10 ms)\n",
                noted, rounds, megabytes / (noted / 1e3));
    return 0;
}
