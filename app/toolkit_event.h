// One toolkit event as the shared queue holds it, and the events a binding queues.
#pragma once

#include <cstdint>

#include "app/toolkit.h"

namespace glyphgrid {

// One toolkit event and the data the shell may read while it is current.
struct ToolkitEvent {
    std::int32_t code = 0;
    std::int32_t menuId = 0;   // menu events
    std::int32_t control = 0;  // control events: the control's number and the event type
    std::int32_t type = 0;
    PointerPos pointer;  // canvas events: where the system message put the cursor
    KeyPress key;        // key presses
    friend bool operator==(const ToolkitEvent&, const ToolkitEvent&) = default;
};

// The close request: the close box, Alt+F4, the window menu's Close, a signal.
inline ToolkitEvent closeRequest() {
    return {kCloseEvent, 0, 0, 0, {}, {}};
}

// A menu item chosen.
inline ToolkitEvent menuChoice(std::int32_t id) {
    return {kMenuEvent, id, 0, 0, {}, {}};
}

// An event of the canvas with that number at a position in its pixels.
inline ToolkitEvent canvasEvent(std::int32_t canvas, std::int32_t type, PointerPos pointer) {
    return {kControlEvent, 0, canvas, type, pointer, {}};
}

// A key pressed while the canvas with that number holds the keyboard.
inline ToolkitEvent keyEvent(std::int32_t canvas, KeyPress key) {
    return {kControlEvent, 0, canvas, kKeyPress, {}, key};
}

}  // namespace glyphgrid
