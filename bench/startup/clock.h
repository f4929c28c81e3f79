// The probe's one clock: monotonic nanoseconds, so that no figure depends on the wall clock.
#pragma once

#include <cstdint>

namespace startup {

using Nanos = std::int64_t;

inline constexpr Nanos kMillisecond = 1'000'000;

// Now on CLOCK_MONOTONIC.
Nanos now();

// Returns at when or just after it, sleeping through signals.
void sleepUntil(Nanos when);

inline double millis(Nanos span) {
    return static_cast<double>(span) / kMillisecond;
}

}  // namespace startup
