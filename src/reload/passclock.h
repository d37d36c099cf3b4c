// The clock a reload pass times itself and its steps by: the performance counter, read where
// the pass starts and again where it ends.
#pragma once

#include <windows.h>

// Milliseconds since `start`, a reading of QueryPerformanceCounter.
inline double millisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}
