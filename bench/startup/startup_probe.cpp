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
// startup_probe --bare: a bare xcb window doing the same job, the floor to compare with: a
// 264 x 256 window titled "$00/0" that, whenever the pointer enters another 16 x 16 cell, sets
// the title of that cell and puts its whole image again.
//
// One X connection, opened before the program starts, receives the window's events as the
// server sends them, so each figure is late only by the time this process takes to wake up.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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
    xcb_window_t id = 0;
    std::optional<Nanos> mapped;
    std::optional<Nanos> titled;
};

class WindowWatch {
  public:
    WindowWatch(xcb_connection_t* connection, xcb_window_t root, bool titleCounts)
        : connection_(connection),
          root_(root),
          titleCounts_(titleCounts),
          netWmName_(intern("_NET_WM_NAME")) {}

    xcb_atom_t netWmName() const { return netWmName_; }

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
            if (state.mapped && (state.titled || !titleCounts_)) {
                WindowState shown = state;
                shown.id = id;
                shown.titled = shown.titled.value_or(*shown.mapped);
                return shown;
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
    bool titleCounts_;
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

// CPU time of all threads of a process so far, from the scheduler's own accounting, which is
// finer than the clock ticks of /proc/PID/stat; nullopt if the process cannot be read.
std::optional<Nanos> cpuTime(pid_t pid) {
    Nanos total = 0;
    bool any = false;
    try {
        for (const auto& task :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
            std::ifstream stat(task.path() / "schedstat");
            Nanos ns = 0;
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

double millis(Nanos span) {
    return static_cast<double>(span) / kMillisecond;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "startup_probe: %s\n", message.c_str());
    return 1;
}

constexpr int kCell = 16;
constexpr std::uint16_t kBareWidth = 264;
constexpr std::uint16_t kBareHeight = 256;
constexpr Nanos kMoveSpacing = 2 * kMillisecond;
constexpr Nanos kMoveLimit = 2'000 * kMillisecond;

double median(std::vector<Nanos> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? static_cast<double>(values[mid])
                                  : (static_cast<double>(values[mid - 1]) + values[mid]) / 2;
}

// Pointer moves over one window, with what they make the server report about it.
class MoveProbe {
  public:
    MoveProbe(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
              xcb_atom_t netWmName)
        : connection_(connection), root_(root), window_(window), netWmName_(netWmName) {}

    // Empty on success, else what is missing.
    std::string start() {
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(connection_, &xcb_test_id);
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (test == nullptr || test->present == 0 || damage == nullptr || damage->present == 0) {
            return "the X server lacks XTEST or DAMAGE";
        }
        damageNotify_ = static_cast<std::uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY);
        std::free(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window_, root_, 0, 0), nullptr);
        if (origin == nullptr) {
            return "cannot find the window on the screen";
        }
        originX_ = origin->dst_x;
        originY_ = origin->dst_y;
        std::free(origin);
        // Every rectangle drawn is reported, with no request of ours needed in between.
        xcb_damage_create(connection_, xcb_generate_id(connection_), window_,
                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(connection_);
        return {};
    }

    struct Seen {
        std::optional<Nanos> title;
        std::optional<Nanos> pixels;
    };

    // Moves the pointer to window pixel (x, y); returns when it was sent.
    Nanos moveTo(int x, int y) {
        const Nanos sent = now();
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            static_cast<std::int16_t>(originX_ + x),
                            static_cast<std::int16_t>(originY_ + y), 0);
        xcb_flush(connection_);
        return sent;
    }

    // Handles events until until, or until both a title change and new pixels were seen if
    // stopWhenBoth; returns the first of each.
    Seen watch(Nanos until, bool stopWhenBoth) {
        Seen seen;
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (!(stopWhenBoth && seen.title && seen.pixels)) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const Nanos at = now();
                const std::uint8_t type = event->response_type & 0x7f;
                if (type == XCB_PROPERTY_NOTIFY) {
                    const auto& changed =
                        *reinterpret_cast<const xcb_property_notify_event_t*>(event);
                    if (changed.window == window_ &&
                        (changed.atom == XCB_ATOM_WM_NAME || changed.atom == netWmName_)) {
                        seen.title = seen.title.value_or(at);
                    }
                } else if (type == damageNotify_) {
                    seen.pixels = seen.pixels.value_or(at);
                }
                std::free(event);
                continue;
            }
            const Nanos left = until - now();
            if (left <= 0 || xcb_connection_has_error(connection_) != 0) {
                break;
            }
            poll(&fd, 1,
                 static_cast<int>(std::min<Nanos>(left, 50 * kMillisecond) / 1000 / 1000 + 1));
        }
        return seen;
    }

  private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_window_t window_;
    xcb_atom_t netWmName_;
    std::uint8_t damageNotify_ = 0;
    int originX_ = 0;
    int originY_ = 0;
};

struct CpuMeter {
    pid_t program;
    pid_t server;  // 0: not measured
    Nanos programAt = 0;
    Nanos serverAt = 0;

    void mark() {
        programAt = cpuTime(program).value_or(0);
        serverAt = server != 0 ? cpuTime(server).value_or(0) : 0;
    }
    // Microseconds per move since mark(): program, server.
    std::pair<double, double> perMove(int moves) const {
        const Nanos program = cpuTime(this->program).value_or(programAt) - programAt;
        const Nanos srv = server != 0 ? cpuTime(server).value_or(serverAt) - serverAt : 0;
        return {program / 1000.0 / moves, srv / 1000.0 / moves};
    }
};

void printCpu(const char* batch, std::pair<double, double> cpu, bool withServer) {
    std::printf("%s_program_cpu_us %.1f\n", batch, cpu.first);
    if (withServer) {
        std::printf("%s_server_cpu_us %.1f\n%s_cpu_us %.1f\n", batch, cpu.second, batch,
                    cpu.first + cpu.second);
    }
}

// The moves of --moves: across two cells side by side, then inside the first of them.
int measureMoves(MoveProbe& probe, CpuMeter cpu, int moves) {
    struct Point {
        int x, y;
    };
    const Point a{100, 100};
    const Point b{117, 100};      // the next cell
    const Point aside{103, 104};  // a's cell too
    const auto across = [&](Point to) {
        const Nanos sent = probe.moveTo(to.x, to.y);
        MoveProbe::Seen seen = probe.watch(sent + kMoveLimit, true);
        // What comes late, such as a second title property, belongs to this move too.
        probe.watch(std::max(now(), sent + kMoveSpacing), false);
        return std::make_pair(sent, seen);
    };

    // The first move after entering may be taken as the entering, and the first frames may be
    // slow: warm up.
    probe.moveTo(50, 50);
    probe.watch(now() + 50 * kMillisecond, false);
    for (int i = 0; i < 10; ++i) {
        if (auto [sent, seen] = across(i % 2 == 0 ? a : b); !seen.title || !seen.pixels) {
            return fail("a move across cells showed no new title or pixels in time");
        }
    }

    std::vector<Nanos> toTitle;
    std::vector<Nanos> toPixels;
    cpu.mark();
    for (int i = 0; i < moves; ++i) {
        const auto [sent, seen] = across(i % 2 == 0 ? a : b);
        if (!seen.title || !seen.pixels) {
            return fail("a move across cells showed no new title or pixels in time");
        }
        toTitle.push_back(*seen.title - sent);
        toPixels.push_back(*seen.pixels - sent);
    }
    const auto acrossCpu = cpu.perMove(moves);
    std::printf("across_title_us %.1f\nacross_pixels_us %.1f\n", median(toTitle) / 1000,
                median(toPixels) / 1000);
    printCpu("across", acrossCpu, cpu.server != 0);

    // Back to a's cell, unless the last move ended there.
    if (moves % 2 == 0) {
        across(a);
    }
    probe.watch(now() + 20 * kMillisecond, false);
    int titles = 0;
    int pixels = 0;
    const auto count = [&](const MoveProbe::Seen& seen) {
        titles += seen.title.has_value();
        pixels += seen.pixels.has_value();
    };
    cpu.mark();
    for (int i = 0; i < moves; ++i) {
        const Point to = i % 2 == 0 ? aside : a;
        const Nanos sent = probe.moveTo(to.x, to.y);
        count(probe.watch(sent + kMoveSpacing, false));
    }
    count(probe.watch(now() + 20 * kMillisecond, false));
    printCpu("inside", cpu.perMove(moves), cpu.server != 0);
    // Moves after which the title changed, or new pixels came: none is wanted.
    std::printf("inside_reports %d\ninside_title_reports %d\ninside_pixel_reports %d\n",
                titles + pixels, titles, pixels);
    return 0;
}

// --bare: the floor. Exits when the server goes away or the probe stops it.
int runBare() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return fail("bare window: cannot connect to the X display");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_screen_t& screen = *screens.data;
    const auto intern = [&](std::string_view name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    };
    const xcb_atom_t netWmName = intern("_NET_WM_NAME");
    const xcb_atom_t utf8 = intern("UTF8_STRING");

    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen.white_pixel,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_POINTER_MOTION};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, 0, 0, kBareWidth,
                      kBareHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, window, 0, nullptr);
    // The image in the server's 32-bit pixels: white with a stripe of ink per cell row.
    std::vector<std::uint32_t> pixels(std::size_t{kBareWidth} * kBareHeight, 0xFFFFFF);
    for (std::size_t y = 0; y < kBareHeight; y += kCell) {
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * kBareWidth), kBareWidth, 0);
    }
    const auto setTitle = [&](const std::string& title) {
        for (const auto& [atom, type] :
             {std::pair{netWmName, utf8},
              std::pair{xcb_atom_t{XCB_ATOM_WM_NAME}, xcb_atom_t{XCB_ATOM_STRING}}}) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom, type, 8,
                                static_cast<std::uint32_t>(title.size()), title.data());
        }
    };
    // In two halves, each within the core protocol's request size.
    const auto putImage = [&] {
        constexpr std::uint16_t half = kBareHeight / 2;
        for (std::uint16_t top = 0; top < kBareHeight; top += half) {
            xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, kBareWidth, half, 0,
                          static_cast<std::int16_t>(top), 0, screen.root_depth,
                          std::uint32_t{kBareWidth} * half * 4,
                          reinterpret_cast<const std::uint8_t*>(pixels.data() +
                                                                std::size_t{top} * kBareWidth));
        }
    };
    setTitle("$00/0");
    xcb_map_window(connection, window);
    xcb_flush(connection);

    int cell = 0;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_EXPOSE) {
            putImage();
        } else if (type == XCB_MOTION_NOTIFY) {
            const auto& motion = *reinterpret_cast<const xcb_motion_notify_event_t*>(event);
            const int c = motion.event_x / kCell;
            const int r = motion.event_y / kCell;
            if (motion.event_x >= 0 && motion.event_y >= 0 && c < 16 && r < 16 &&
                16 * r + c != cell) {
                cell = 16 * r + c;
                char title[16];
                std::snprintf(title, sizeof title, "$%02X/%d", cell, cell);
                setTitle(title);
                putImage();
            }
        }
        std::free(event);
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--bare") {
        return runBare();
    }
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
                     "[ARG...]\n       startup_probe --bare\n");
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
        WindowWatch watch(connection, screens.data->root, titleCounts);
        Child child;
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
            MoveProbe probe(connection, screens.data->root, shown->id, watch.netWmName());
            if (const std::string problem = probe.start(); !problem.empty()) {
                return fail(problem);
            }
            return measureMoves(probe, CpuMeter{child.pid(), server}, moves);
        }();
    }
    xcb_disconnect(connection);
    return status;
}
