/*
 * Sends fake pointer motion to the X server and times how soon the window's title changes and new
 * pixels are drawn. start() must succeed before any move, as it finds the window's origin and the
 * DAMAGE event code that moveTo() and watch() rely on. measureMoves() then follows each moveTo()
 * with a watch(), first across two cells for latency and CPU time, then inside one cell, where it
 * counts reports. Title changes reach watch() only if property events were already selected on the
 * window, since start() asks for damage alone.
 */
#include "bench/startup/move_probe.h"

#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace startup {

namespace {

constexpr Nanos kMoveSpacing = 2 * kMillisecond;
constexpr Nanos kMoveLimit = 2'000 * kMillisecond;
constexpr const char* kNoReport = "a move across cells showed no new title or pixels in time";

// Takes a copy because it sorts. An even count averages the middle two: 1, 3, 5, 9 gives 4.
double median(std::vector<Nanos> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? static_cast<double>(values[mid])
                                  : (static_cast<double>(values[mid - 1]) + values[mid]) / 2;
}

void printCpu(const char* batch, std::pair<double, double> cpu, bool withServer) {
    std::printf("%s_program_cpu_us %.1f\n", batch, cpu.first);
    if (withServer) {
        std::printf("%s_server_cpu_us %.1f\n%s_cpu_us %.1f\n", batch, cpu.second, batch,
                    cpu.first + cpu.second);
    }
}

}  // namespace

MoveProbe::MoveProbe(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                     xcb_atom_t netWmName)
    : connection_(connection), root_(root), window_(window), netWmName_(netWmName) {}

std::string MoveProbe::start() {
    const xcb_query_extension_reply_t* test = xcb_get_extension_data(connection_, &xcb_test_id);
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    if (test == nullptr || test->present == 0 || damage == nullptr || damage->present == 0) {
        return "the X server lacks XTEST or DAMAGE";
    }
    // The server assigns extension event codes at run time, so the code is its base plus the
    // offset.
    damageNotify_ = static_cast<std::uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY);
    std::free(xcb_damage_query_version_reply(connection_,
                                             xcb_damage_query_version(connection_, 1, 1), nullptr));
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window_, root_, 0, 0), nullptr);
    if (origin == nullptr) {
        return "cannot find the window on the screen";
    }
    // Read once, so the window must stay where it is for later moves to land on the intended
    // pixels.
    originX_ = origin->dst_x;
    originY_ = origin->dst_y;
    std::free(origin);
    // Every rectangle drawn is reported, with no request of ours needed in between.
    xcb_damage_create(connection_, xcb_generate_id(connection_), window_,
                      XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(connection_);
    return {};
}

Nanos MoveProbe::moveTo(int x, int y) {
    // Taken before the request goes out, so the latencies include sending it.
    const Nanos sent = now();
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                        static_cast<std::int16_t>(originX_ + x),
                        static_cast<std::int16_t>(originY_ + y), 0);
    xcb_flush(connection_);
    return sent;
}

MoveProbe::Seen MoveProbe::watch(Nanos until, bool stopWhenBoth) {
    Seen seen;
    pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (!(stopWhenBoth && seen.title && seen.pixels)) {
        // xcb may already hold events it read from the socket, so its queue is emptied before
        // poll() waits for new bytes.
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const Nanos at = now();
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto& changed = *reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (changed.window == window_ &&
                    (changed.atom == XCB_ATOM_WM_NAME || changed.atom == netWmName_)) {
                    // Keeps the first time; later changes in the same watch leave it alone.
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
        // Rounded up to a whole millisecond so that a short remainder does not spin: 1.5 ms left
        // waits up to 2 ms, 2 s left waits up to 51 ms.
        poll(&fd, 1, static_cast<int>(std::min<Nanos>(left, 50 * kMillisecond) / 1000 / 1000 + 1));
    }
    return seen;
}

std::string measureMoves(MoveProbe& probe, CpuMeter cpu, int moves) {
    struct Point {
        int x, y;
    };
    // With 16-pixel cells, a is in column 100 / 16 = 6, b in 117 / 16 = 7, and aside, at 103 / 16
    // = 6 and 104 / 16 = 6, stays in a's cell.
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
    // Ten moves end on b, so the first measured one, to a, crosses a cell border.
    for (int i = 0; i < 10; ++i) {
        if (auto [sent, seen] = across(i % 2 == 0 ? a : b); !seen.title || !seen.pixels) {
            return kNoReport;
        }
    }

    std::vector<Nanos> toTitle;
    std::vector<Nanos> toPixels;
    cpu.mark();
    for (int i = 0; i < moves; ++i) {
        const auto [sent, seen] = across(i % 2 == 0 ? a : b);
        if (!seen.title || !seen.pixels) {
            return kNoReport;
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
    // Late reports of the last crossing are drained here, or they would count as inside ones.
    probe.watch(now() + 20 * kMillisecond, false);
    int titles = 0;
    int pixels = 0;
    const auto count = [&](const MoveProbe::Seen& seen) {
        // Adds at most one per watch, however many reports came in it.
        titles += seen.title.has_value();
        pixels += seen.pixels.has_value();
    };
    cpu.mark();
    for (int i = 0; i < moves; ++i) {
        // Starts with aside because the pointer rests at a, and a move must change its position.
        const Point to = i % 2 == 0 ? aside : a;
        const Nanos sent = probe.moveTo(to.x, to.y);
        count(probe.watch(sent + kMoveSpacing, false));
    }
    count(probe.watch(now() + 20 * kMillisecond, false));
    printCpu("inside", cpu.perMove(moves), cpu.server != 0);
    // Moves after which the title changed, or new pixels came: none is wanted.
    std::printf("inside_reports %d\ninside_title_reports %d\ninside_pixel_reports %d\n",
                titles + pixels, titles, pixels);
    return {};
}

}  // namespace startup
