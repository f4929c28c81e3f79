// bare_window: the floor that startup_probe compares the program with, a bare xcb window doing
// the same job: a 264 x 256 window titled "$00/0" that, whenever the pointer enters another
// 16 x 16 cell, sets the title of that cell and puts its whole image again. Exits 0 when the
// server goes away or the probe stops it; 1, after a line on stderr, without a display.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/startup/x_display.h"

namespace {

constexpr int kCell = 16;
constexpr std::uint16_t kWidth = 264;
constexpr std::uint16_t kHeight = 256;

}  // namespace

int main() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    const xcb_screen_t* found = xcb_connection_has_error(connection) == 0
                                    ? startup::screenOf(connection, screenNumber)
                                    : nullptr;
    if (found == nullptr) {
        xcb_disconnect(connection);
        std::fprintf(stderr, "bare_window: cannot connect to the X display\n");
        return 1;
    }
    const xcb_screen_t& screen = *found;
    const xcb_atom_t netWmName = startup::internAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = startup::internAtom(connection, "UTF8_STRING");

    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen.white_pixel,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_POINTER_MOTION};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, 0, 0, kWidth, kHeight,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, window, 0, nullptr);
    // The image in the server's 32-bit pixels: white with a stripe of ink per cell row.
    std::vector<std::uint32_t> pixels(std::size_t{kWidth} * kHeight, 0xFFFFFF);
    for (std::size_t y = 0; y < kHeight; y += kCell) {
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * kWidth), kWidth, 0);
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
        constexpr std::uint16_t half = kHeight / 2;
        for (std::uint16_t top = 0; top < kHeight; top += half) {
            xcb_put_image(
                connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, kWidth, half, 0,
                static_cast<std::int16_t>(top), 0, screen.root_depth,
                std::uint32_t{kWidth} * half * 4,
                reinterpret_cast<const std::uint8_t*>(pixels.data() + std::size_t{top} * kWidth));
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
