// What a key does on the chart. A key acts on the cell outlined last, as if the pointer stood
// at that cell's centre: it moves the outline, copies the cell or opens the menu there.
#pragma once

#include <cstdint>

#include "app/key_press.h"
#include "chart/chart_renderer.h"

namespace glyphgrid {

struct KeyAction {
    // Copy: the character whose code point is the cell's code; CopyShown: the one it shows.
    enum class Kind : std::uint8_t { None, Move, Copy, CopyShown, OpenMenu };
    Kind kind = Kind::None;
    std::uint8_t cell = 0;  // Move: the cell to outline; the others: the outlined one
    friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// The action of key with cell outlined: arrows move one cell and stop at the edges, Home/End go
// to the row's ends, Ctrl+Home/End to cells 0x00/0xFF, Page Up/Down to the top/bottom row;
// Enter, Space and Ctrl+C copy the cell's code point, Shift+Enter and Ctrl+Shift+C what it
// shows; the Menu key and Shift+F10 open the menu. Any other key or combination (Alt held,
// Shift with an arrow) does nothing.
KeyAction keyAction(KeyPress key, std::uint8_t cell);

// The centre of a cell in canvas pixels, which cellAt() maps back to it.
PointerPos cellCentre(std::uint8_t cell);
// Where the menu opens for a key: the bottom-left corner of the cell's outline, so the outlined
// cell stays in sight.
PointerPos menuCorner(std::uint8_t cell);

}  // namespace glyphgrid
