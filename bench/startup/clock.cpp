/*
 * Reads CLOCK_MONOTONIC as one nanosecond count and sleeps until a given count.
 */
#include "bench/startup/clock.h"

#include <cerrno>
#include <ctime>

namespace startup {

Nanos now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Nanos{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

void sleepUntil(Nanos when) {
    const timespec ts{static_cast<time_t>(when / 1'000'000'000),
                      static_cast<long>(when % 1'000'000'000)};
    // The deadline is absolute, so sleeping again after a signal does not lengthen the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace startup
