// startup_probe [OPTION...] PROGRAM [ARG...]: runs PROGRAM on $DISPLAY and prints, one
// "name value" pair a line, the milliseconds from just before exec until its top-level window is
// mapped and until it shows its first frame (the title "$00/0", which the first paint sets), then
// its Private_Dirty in kB half a second after that frame. Exits non-zero if any of this cannot
// be seen in time.
//
//   --no-title      the first frame is the mapped window, for programs that set no such title
//   --moves N       then moves the pointer over the window with XTest, N times across cells and
//                   N times inside one cell, 2 ms apart at least, and prints per motion the CPU
//                   time of the program and of the X server, and for moves across cells the
//                   median time until the window's title changes and until the server reports
//                   new pixels on it (DAMAGE)
//   --server PID    the X server's process, for its CPU time
//
// One X connection, opened before the program starts, receives the window's events as the
// server sends them, so each figure is late only by the time this process takes to wake up.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bench/startup/child_process.h"
#include "bench/startup/clock.h"
#include "bench/startup/move_probe.h"
#include "bench/startup/proc_meters.h"
#include "bench/startup/window_watch.h"
#include "bench/startup/x_display.h"

namespace {

using namespace startup;

constexpr Nanos kWaitLimit = 10'000 * kMillisecond;
constexpr Nanos kSettle = 500 * kMillisecond;
// Beyond every bounded wait above, so it fires only if a blocking X call hangs.
constexpr unsigned kWatchdogSeconds = 30;

void watchdog(int) {
    static constexpr char message[] = "startup_probe: watchdog expired\n";
    [[maybe_unused]] const auto written = write(STDERR_FILENO, message, sizeof message - 1);
    // The child dies with us through PR_SET_PDEATHSIG.
    _exit(3);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "startup_probe: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool titleCounts = true;
    int moves = 0;
    pid_t server = 0;
    int first = 1;
    for (; first < argc && std::string_view(argv[first]).starts_with("--"); ++first) {
        const std::string_view option = argv[first];
        if (option == "--no-title") {
            titleCounts = false;
        } else if (option == "--moves" && first + 1 < argc) {
            moves = std::atoi(argv[++first]);
        } else if (option == "--server" && first + 1 < argc) {
            server = static_cast<pid_t>(std::atoi(argv[++first]));
        } else {
            first = argc;
        }
    }
    if (first >= argc || moves < 0) {
        std::fprintf(stderr,
                     "usage: startup_probe [--no-title] [--moves N] [--server PID] PROGRAM "
                     "[ARG...]\n");
        return 2;
    }
    std::signal(SIGALRM, watchdog);
    alarm(kWatchdogSeconds);

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return fail("cannot connect to the X display");
    }
    // The program must not inherit, and so keep open, the probe's connection.
    fcntl(xcb_get_file_descriptor(connection), F_SETFD, FD_CLOEXEC);
    const xcb_screen_t* screen = screenOf(connection, screenNumber);
    if (screen == nullptr) {
        xcb_disconnect(connection);
        return fail("no such screen");
    }

    int status = 0;
    {
        WindowWatch watch(connection, screen->root, titleCounts);
        ChildProcess child;
        status = [&] {
            if (!watch.watchRoot()) {
                return fail("cannot select SubstructureNotify on the root window");
            }
            const Nanos start = now();
            if (const std::string problem = child.start(argv + first); !problem.empty()) {
                return fail(problem);
            }
            const Nanos deadline = start + kWaitLimit;
            pollfd connectionFd{xcb_get_file_descriptor(connection), POLLIN, 0};
            std::optional<WindowState> shown;
            while (!(shown = watch.shown())) {
                // Poll for events only once the queue is empty, or a queued event would wait.
                if (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                    watch.handle(*event);
                    std::free(event);
                    continue;
                }
                if (xcb_connection_has_error(connection) != 0) {
                    return fail("lost the X connection");
                }
                if (child.exited()) {
                    return fail("the program exited before showing its first frame");
                }
                const Nanos left = deadline - now();
                if (left <= 0) {
                    return fail("no first frame within the time limit");
                }
                xcb_flush(connection);
                // Short slices, so that the program's early exit is noticed promptly.
                const Nanos slice = std::min(left, 50 * kMillisecond);
                poll(&connectionFd, 1, static_cast<int>((slice + kMillisecond - 1) / kMillisecond));
            }
            const Nanos firstFrame = std::max(*shown->mapped, *shown->titled);
            std::printf("mapped_ms %.3f\nfirst_frame_ms %.3f\n", millis(*shown->mapped - start),
                        millis(firstFrame - start));
            std::fflush(stdout);

            sleepUntil(firstFrame + kSettle);
            if (child.exited()) {
                return fail("the program exited before its memory could be read");
            }
            const std::optional<long> dirty = privateDirtyKb(child.pid());
            if (!dirty) {
                return fail("cannot read Private_Dirty of the program");
            }
            std::printf("private_dirty_kb %ld\n", *dirty);
            if (moves == 0) {
                return 0;
            }
            std::fflush(stdout);
            MoveProbe probe(connection, screen->root, shown->id, watch.netWmName());
            if (const std::string problem = probe.start(); !problem.empty()) {
                return fail(problem);
            }
            if (const std::string problem =
                    measureMoves(probe, CpuMeter{child.pid(), server}, moves);
                !problem.empty()) {
                return fail(problem);
            }
            return 0;
        }();
    }
    xcb_disconnect(connection);
    return status;
}
