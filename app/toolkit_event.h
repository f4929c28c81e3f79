// What the toolkit's wait hands out: one event, which says what happened and carries its own
// data. Pointer positions are in canvas pixels.
#pragma once

#include <cstdint>
#include <variant>

#include "app/key_press.h"
#include "chart/chart_geometry.h"

namespace glyphgrid {

// The wait handled one system message of its own, which queued whatever it raised.
struct SystemMessageHandled {
    friend bool operator==(const SystemMessageHandled&, const SystemMessageHandled&) = default;
};

// The first move over the canvas after the pointer entered it.
struct PointerEntered {
    PointerPos at;
    friend bool operator==(const PointerEntered&, const PointerEntered&) = default;
};

// Every later move over the canvas, or anywhere while the canvas holds the pointer capture: then
// the position can lie outside it.
struct PointerMoved {
    PointerPos at;
    friend bool operator==(const PointerMoved&, const PointerMoved&) = default;
};

enum class MouseButton : std::uint8_t { Left, Right, Other };

// The left or the right button, pressed on the canvas as the only button down, was released
// inside it while the canvas held the capture that the press took.
struct Clicked {
    MouseButton button = MouseButton::Left;
    PointerPos at;
    bool shift = false;  // Shift was held as the button went up
    friend bool operator==(const Clicked&, const Clicked&) = default;
};

// A key the chart knows went down while the canvas's window was active; Escape is polled.
struct KeyPressed {
    KeyPress key;
    friend bool operator==(const KeyPressed&, const KeyPressed&) = default;
};

// An item of the popup menu was chosen, after the menu closed.
struct MenuItemChosen {
    std::int32_t id = 0;
    friend bool operator==(const MenuItemChosen&, const MenuItemChosen&) = default;
};

// The close box, Alt+F4, the window menu's Close or a signal asked to close: the window stays.
struct CloseRequested {
    friend bool operator==(const CloseRequested&, const CloseRequested&) = default;
};

using ToolkitEvent = std::variant<SystemMessageHandled, PointerEntered, PointerMoved, Clicked,
                                  KeyPressed, MenuItemChosen, CloseRequested>;

}  // namespace glyphgrid
