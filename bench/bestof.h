// The plain-words summaries of the benchmarks: the best of several timings of the same work, as
// the least disturbed by the rest of the machine.
#pragma once

#include <chrono>

// The best of `rounds` timings of `work`, in milliseconds.
template <typename Work> double bestOf(int rounds, Work&& work) {
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = took.count() < best ? took.count() : best;
    }
    return best;
}
