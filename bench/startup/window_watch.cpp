#include "bench/startup/window_watch.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bench/startup/x_display.h"

namespace startup {

WindowWatch::WindowWatch(xcb_connection_t* connection, xcb_window_t root, bool titleCounts)
    : connection_(connection),
      root_(root),
      titleCounts_(titleCounts),
      netWmName_(internAtom(connection, "_NET_WM_NAME")) {}

bool WindowWatch::watchRoot() {
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(
        connection_,
        xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
    std::free(error);
    return error == nullptr;
}

void WindowWatch::handle(const xcb_generic_event_t& event) {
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

std::optional<WindowState> WindowWatch::shown() const {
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

void WindowWatch::track(xcb_window_t window) {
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

void WindowWatch::readTitle(xcb_window_t window, xcb_atom_t atom) {
    const auto found = windows_.find(window);
    if (found == windows_.end() || found->second.titled) {
        return;
    }
    // The time of asking: the title was set at this moment or before it.
    const Nanos at = now();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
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

}  // namespace startup
