// A key press as a binding reports it: the key, in the system's layout, and the modifiers held.
#pragma once

#include <cstdint>

namespace glyphgrid {

// The keys the chart reacts to; every other key is Other. Enter is either Enter key; C is the
// letter's key, whatever the layout writes with it.
enum class Key : std::uint8_t {
    Other,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    Enter,
    Space,
    C,
    F10,
    Menu,
};

struct KeyPress {
    Key key = Key::Other;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

}  // namespace glyphgrid
