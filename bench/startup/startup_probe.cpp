// startup_probe PROGRAM [ARG...]: runs PROGRAM on $DISPLAY and prints, one "name value" pair a
// line, the milliseconds from just before exec until its top-level window is mapped and until it
// shows its first frame (the title "$00/0", which the first paint sets), then its Private_Dirty
// in kB half a second after that frame. Exits non-zero if any of this cannot be seen in time.
//
// One X connection, opened before the program starts, receives the window's events as the
// server sends them, so each figure is late only by the time this process takes to wake up.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using Nanos = std::int64_t;

constexpr Nanos kMillisecond = 1'000'000;
constexpr Nanos kWaitLimit = 10'000 * kMillisecond;
constexpr Nanos kSettle = 500 * kMillisecond;
constexpr Nanos kTermGrace = 2'000 * kMillisecond;
// Beyond every bounded wait above, so it fires only if a blocking X call hangs.
constexpr unsigned kWatchdogSeconds = 30;
constexpr std::string_view kFirstFrameTitle = "$00/0";

Nanos now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Nanos{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

void sleepUntil(Nanos when) {
    const timespec ts{static_cast<time_t>(when / 1'000'000'000),
                      static_cast<long>(when % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void watchdog(int) {
    static constexpr char message[] = "startup_probe: watchdog expired\n";
    [[maybe_unused]] const auto written = write(STDERR_FILENO, message, sizeof message - 1);
    // The child dies with us through PR_SET_PDEATHSIG.
    _exit(3);
}

// The program under measurement; stopped and reaped on every way out of main.
class Child {
  public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // Returns an error message, empty on success. Only returns once exec has happened or failed,
    // so a missing program is reported at once rather than as a timeout.
    std::string start(char** argv) {
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0) {
            return std::string("pipe: ") + std::strerror(errno);
        }
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) {
            pid_ = 0;
            close(report[0]);
            close(report[1]);
            return std::string("fork: ") + std::strerror(errno);
        }
        if (pid_ == 0) {
            close(report[0]);
            // A probe killed from outside must not leave the program running.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) {
                _exit(127);
            }
            execvp(argv[0], argv);
            const int error = errno;
            [[maybe_unused]] const auto written = write(report[1], &error, sizeof error);
            _exit(127);
        }
        close(report[1]);
        int error = 0;
        ssize_t got = 0;
        do {
            got = read(report[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        close(report[0]);
        if (got == static_cast<ssize_t>(sizeof error)) {
            reap();
            return std::string("cannot run ") + argv[0] + ": " + std::strerror(error);
        }
        return {};
    }

    pid_t pid() const { return pid_; }

    bool exited() {
        if (pid_ == 0) {
            return true;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            return true;
        }
        return false;
    }

    void stop() {
        if (exited()) {
            return;
        }
        kill(pid_, SIGTERM);
        const Nanos deadline = now() + kTermGrace;
        while (now() < deadline) {
            if (exited()) {
                return;
            }
            sleepUntil(now() + 10 * kMillisecond);
        }
        kill(pid_, SIGKILL);
        reap();
    }

  private:
    void reap() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
    }

    pid_t pid_ = 0;
};

struct WindowState {
    std::optional<Nanos> mapped;
    std::optional<Nanos> titled;
};

class WindowWatch {
  public:
    WindowWatch(xcb_connection_t* connection, xcb_window_t root)
        : connection_(connection), root_(root), netWmName_(intern("_NET_WM_NAME")) {}

    // Only after the server has applied this may the program start, or its window could be
    // created unseen.
    bool watchRoot() {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t* error = xcb_request_check(
            connection_,
            xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
        std::free(error);
        return error == nullptr;
    }

    void handle(const xcb_generic_event_t& event) {
        const Nanos at = now();
        switch (event.response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                const auto& created = reinterpret_cast<const xcb_create_notify_event_t&>(event);
                if (created.parent == root_) {
                    track(created.window);
                }
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto& mapped = reinterpret_cast<const xcb_map_notify_event_t&>(event);
                // Both the root and the window itself report this; the first one counts.
                const auto found = windows_.find(mapped.window);
                if (found != windows_.end() && !found->second.mapped) {
                    found->second.mapped = at;
                }
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                const auto& unmapped = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
                const auto found = windows_.find(unmapped.window);
                if (found != windows_.end()) {
                    found->second.mapped.reset();
                }
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                // The server may reuse the id for a window of no interest.
                windows_.erase(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto& changed = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                if (changed.atom == XCB_ATOM_WM_NAME || changed.atom == netWmName_) {
                    readTitle(changed.window, changed.atom);
                }
                break;
            }
            default:
                // Errors land here too: a window destroyed before we could select on it.
                break;
        }
    }

    // The window that shows the first frame, once it is both titled and mapped.
    std::optional<WindowState> shown() const {
        for (const auto& [id, state] : windows_) {
            if (state.mapped && state.titled) {
                return state;
            }
        }
        return std::nullopt;
    }

  private:
    xcb_atom_t intern(std::string_view name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    void track(xcb_window_t window) {
        windows_[window] = {};
        // StructureNotify too: under a window manager the root sees only the frame being mapped.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
        // The title may have been set before the selection took effect; no event would tell.
        readTitle(window, XCB_ATOM_WM_NAME);
        if (netWmName_ != XCB_ATOM_NONE) {
            readTitle(window, netWmName_);
        }
    }

    void readTitle(xcb_window_t window, xcb_atom_t atom) {
        const auto found = windows_.find(window);
        if (found == windows_.end() || found->second.titled) {
            return;
        }
        // The time of asking: the title was set at this moment or before it.
        const Nanos at = now();
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr);
        if (reply != nullptr && reply->format == 8) {
            const std::string_view title(
                static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
            if (title == kFirstFrameTitle && reply->bytes_after == 0) {
                found->second.titled = at;
            }
        }
        std::free(reply);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_atom_t netWmName_;
    std::map<xcb_window_t, WindowState> windows_;
};

std::optional<long> privateDirtyKb(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        std::istringstream fields(line);
        std::string key;
        long kb = 0;
        if (fields >> key >> kb && key == "Private_Dirty:") {
            return kb;
        }
    }
    return std::nullopt;
}

double millis(Nanos span) {
    return static_cast<double>(span) / kMillisecond;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "startup_probe: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_probe PROGRAM [ARG...]\n");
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
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return fail("no such screen");
    }

    int status = 0;
    {
        WindowWatch watch(connection, screens.data->root);
        Child child;
        status = [&] {
            if (!watch.watchRoot()) {
                return fail("cannot select SubstructureNotify on the root window");
            }
            const Nanos start = now();
            if (const std::string problem = child.start(argv + 1); !problem.empty()) {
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
            return 0;
        }();
    }
    xcb_disconnect(connection);
    return status;
}
