// What /proc says of a process: its private dirty memory and the CPU time it has used.
#pragma once

#include <sys/types.h>

#include <optional>
#include <utility>

#include "bench/startup/clock.h"

namespace startup {

// Private_Dirty of the process in kB, from smaps_rollup; nullopt if it cannot be read.
std::optional<long> privateDirtyKb(pid_t pid);

// CPU time of all threads of a process so far, from the scheduler's own accounting, which is
// finer than the clock ticks of /proc/PID/stat; nullopt if the process cannot be read.
std::optional<Nanos> cpuTime(pid_t pid);

// The CPU time of the program and of the X server over a batch of moves.
struct CpuMeter {
    pid_t program;
    pid_t server;  // 0: not measured
    Nanos programAt = 0;
    Nanos serverAt = 0;

    // Starts a batch.
    void mark();
    // Microseconds per move since mark(): program, server (0 if not measured). A process that
    // can no longer be read counts as having used nothing more.
    std::pair<double, double> perMove(int moves) const;
};

}  // namespace startup
