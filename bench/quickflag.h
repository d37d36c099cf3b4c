// The benchmarks' own argument: --quick, a small workload and one short run, enough to show
// that a benchmark works but too little for figures.
#pragma once

#include <cstring>

// Takes --quick out of the arguments, leaving the rest to the benchmark library.
inline bool takeQuickFlag(int& argc, char** argv) {
    bool quick = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return quick;
}
