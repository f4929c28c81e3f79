/*
 * Reads a process's memory and CPU figures from /proc, and turns two CPU readings into a cost per
 * move. mark() stores the readings that perMove() subtracts, so it has to run before each batch.
 */
#include "bench/startup/proc_meters.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace startup {

std::optional<long> privateDirtyKb(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        std::istringstream fields(line);
        std::string key;
        long kb = 0;
        // A line whose second word does not start with a number fails here and is skipped.
        if (fields >> key >> kb && key == "Private_Dirty:") {
            return kb;
        }
    }
    return std::nullopt;
}

std::optional<Nanos> cpuTime(pid_t pid) {
    Nanos total = 0;
    bool any = false;
    try {
        for (const auto& task :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
            std::ifstream stat(task.path() / "schedstat");
            Nanos ns = 0;
            // A thread that ended after being listed has no file to read and adds nothing.
            if (stat >> ns) {
                total += ns;
                any = true;
            }
        }
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
    }
    return any ? std::optional<Nanos>(total) : std::nullopt;
}

void CpuMeter::mark() {
    programAt = cpuTime(program).value_or(0);
    serverAt = server != 0 ? cpuTime(server).value_or(0) : 0;
}

std::pair<double, double> CpuMeter::perMove(int moves) const {
    const Nanos used = cpuTime(program).value_or(programAt) - programAt;
    const Nanos serverUsed = server != 0 ? cpuTime(server).value_or(serverAt) - serverAt : 0;
    // Nanoseconds to microseconds, then shared out: 3,000,000 ns over 200 moves is 15 each.
    return {used / 1000.0 / moves, serverUsed / 1000.0 / moves};
}

}  // namespace startup
