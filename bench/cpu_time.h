// Processor time of the whole benchmark process, for figures that compare it
// with wall time.
#pragma once

#include <ctime>

namespace benchtimes {

// Processor seconds of the process so far, every thread included.
inline double processCpuSeconds() {
    timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace benchtimes
