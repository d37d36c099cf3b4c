// The checker's day report over a game folder of fifteen timecycles of the game's size (about
// 130 KB and 1100 lines each) and the game's copies of them, made here in a temporary folder and
// removed at the end: the whole of --day as the program runs it, each file read, checked and read
// for its rows, compared with its copy, the page made and written. The goal is the whole report in
// under 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "check/dayreport.h"
#include "check/platform.h"
#include "bestof.h"
#include "quickflag.h"
#include "reload/namecheck.h"
#include "reload/stepfiles.h"

namespace {

std::string folder;    // the game folder made for the benchmark
std::size_t fileBytes; // of one modder's timecycle
std::size_t fileLines; // likewise
std::size_t pageBytes; // of the page written
std::size_t charts;    // on it

unsigned next(unsigned& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// A timecycle in the game's layout: a cycle of two regions, each `variables` rows of 13 values,
// every third trio of rows a colour's _r, _g and _b. `edits` rows of the modder's version differ
// from the game's at a few samples; the same seed gives the same game's values for both.
std::string timecycle(unsigned seed, int variables, int edits, unsigned editSeed) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       "<timecycle_keyframe_data version=\"1.000000\">\r\n"
                       "\t<cycle name=\"RAIN\" regions=\"2\">\r\n";
    char value[32];
    for (int region = 0; region < 2; ++region) {
        text +=
            region == 0 ? "\t\t<region name=\"GLOBAL\">\r\n" : "\t\t<region name=\"URBAN\">\r\n";
        for (int v = 0; v < variables; ++v) {
            const int group = v / 3;
            std::string name = "var_" + std::to_string(group) + "_col";
            name += group % 3 == 0 ? (v % 3 == 0   ? "_r"
                                      : v % 3 == 1 ? "_g"
                                                   : "_b")
                                   : "_" + std::to_string(v % 3);
            const bool edited = editSeed != 0 && next(editSeed) % variables < unsigned(edits);
            text += "\t\t\t<" + name + ">";
            for (int sample = 0; sample < 13; ++sample) {
                double number = (next(seed) % 100000) / 25000.0;
                if (edited && sample % 4 == 1) {
                    number += 0.125;
                }
                std::snprintf(value, sizeof value, sample == 0 ? "%.4f" : " %.4f", number);
                text += value;
            }
            text += "</" + name + ">\r\n";
        }
        text += "\t\t</region>\r\n";
    }
    return text + "\t</cycle>\r\n</timecycle_keyframe_data>\r\n";
}

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void makeFolder(bool quick) {
    char pattern[] = "/tmp/glowmender-daybench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    folder = made;
    const StepFileList& step = reloadStepFiles[timecycleStep];
    const std::size_t files = quick ? 1 : step.count;
    for (std::size_t i = 0; i < files; ++i) {
        const std::string name(fileNameOf(step.files[i].path));
        const unsigned seed = 17u + static_cast<unsigned>(i);
        // 545 rows a region, 40 of them edited: about 130 KB and 1100 lines.
        const std::string mine = timecycle(seed, 545, 40, 991u + static_cast<unsigned>(i));
        write(folder + "/Glowmender/timecycle/" + name, mine);
        write(folder + "/Glowmender/originals/timecycle/" + name, timecycle(seed, 545, 0, 0));
        fileBytes = mine.size();
        fileLines = static_cast<std::size_t>(std::count(mine.begin(), mine.end(), '\n'));
    }
}

// What --day does: the report, written beside the game.
void writeReport() {
    const DayReport report = dayReport(folder, checkerPlatform());
    std::string why;
    if (!writeWholeFile(folder + "/" + dayReportName, report.page, why)) {
        std::fprintf(stderr, "cannot write the page: %s\n", why.c_str());
        std::exit(1);
    }
    pageBytes = report.page.size();
    charts = report.charts;
}

void dayReportOfTheFolder(benchmark::State& state) {
    for (auto _ : state) {
        writeReport();
    }
    state.counters["charts"] = static_cast<double>(charts);
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = takeQuickFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    makeFolder(quick);
    benchmark::RegisterBenchmark("day_report/fifteen_timecycles", dayReportOfTheFolder)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(quick ? 0.001 : 0.5)
        ->Repetitions(quick ? 1 : 5)
        ->ReportAggregatesOnly(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const int rounds = quick ? 3 : 50;
    const double took = bestOf(rounds, writeReport);
    const std::size_t files = quick ? 1 : timecycleFileCount;
    std::printf(
        "Day report of %zu timecycle%s (%.0f KB and %zu lines each) against the game's copies: "
        "%.1f ms at best of %d, a page of %.2f MB with %zu charts (goal: under 100 ms)\n",
        files, files == 1 ? "" : "s", static_cast<double>(fileBytes) / 1024, fileLines, took,
        rounds, static_cast<double>(pageBytes) / 1e6, charts);
    std::filesystem::remove_all(folder);
    return 0;
}
