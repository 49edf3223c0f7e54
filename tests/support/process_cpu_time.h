// CPU time of this process, for the tests and benchmarks that compare the CPU
// an operation used with its wall time (a loop spinning on a port shows up here).
#pragma once

#include <sys/resource.h>

#include <chrono>

namespace ondaris::test {

/// CPU time (user + system) this process has used so far.
inline std::chrono::microseconds processCpuTime() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return std::chrono::duration_cast<std::chrono::microseconds>(micros(usage.ru_utime) + micros(usage.ru_stime));
}

}  // namespace ondaris::test
