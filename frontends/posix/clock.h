// The one clock of the POSIX front ends and their tests: monotonic milliseconds, which no change
// of the wall clock moves (<chrono> cannot be built with the program's code page).
#pragma once

#include <time.h>

inline long long monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
