// The little of xcb that both the probe and the bare window need before their own work.
#pragma once

#include <xcb/xcb.h>

#include <string_view>

namespace startup {

// The screen with this number on an open connection; nullptr if the server has no such screen.
const xcb_screen_t* screenOf(xcb_connection_t* connection, int number);

// The atom of this name, made if the server has none yet; XCB_ATOM_NONE if the server does
// not answer.
xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name);

}  // namespace startup
