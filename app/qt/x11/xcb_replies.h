// The X11 requests the binding makes itself, below Qt: replies freed on scope exit, and the
// lookups every such caller needs.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace glyphgrid::xcb {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The atom of that name, created if need be; XCB_ATOM_NONE when the request fails.
inline xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The atoms of these names, created if need be: all asked for before any answer is read, so
// that they cost one round trip. XCB_ATOM_NONE for each whose request fails.
template <std::size_t N>
std::array<xcb_atom_t, N> atoms(xcb_connection_t* connection, const std::string_view (&names)[N]) {
    std::array<xcb_intern_atom_cookie_t, N> asked;
    for (std::size_t i = 0; i < N; ++i) {
        asked[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(names[i].size()),
                                   names[i].data());
    }
    std::array<xcb_atom_t, N> found;
    for (std::size_t i = 0; i < N; ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, asked[i], nullptr));
        found[i] = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return found;
}

// The window that owns the selection; XCB_WINDOW_NONE when none does or the request fails.
inline xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
    Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply != nullptr ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace glyphgrid::xcb
