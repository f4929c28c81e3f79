/*
 * Decides what a key press does to the outlined cell without keeping any state: the caller carries
 * out the action and passes in the cell outlined by then. Cells run row by row, 16 to a row, so a
 * code's high hex digit is its row and the low one its column. The two position functions turn a
 * cell back into canvas pixels.
 */
#include "app/chart_keys.h"

namespace glyphgrid {

namespace {

// Both arguments must lie in 0 to 15, as the callers ensure; the largest result, 16 * 15 + 15 =
// 255, still fits the byte.
KeyAction move(int column, int row) {
    return {KeyAction::Kind::Move, static_cast<std::uint8_t>(16 * row + column)};
}

}  // namespace

KeyAction keyAction(KeyPress key, std::uint8_t cell) {
    // Cell 0xC1 is 193, so column 1 and row 12; Left leads to 192, where a further Left stays.
    const int column = cell % 16;
    const int row = cell / 16;
    const bool plain = !key.ctrl && !key.shift && !key.alt;
    const bool ctrlOnly = key.ctrl && !key.shift && !key.alt;
    // Each branch of this switch returns, so the tests after it see only presses with a modifier
    // held.
    if (plain) {
        switch (key.key) {
            case Key::Left:
                // At an edge this is still a Move, to the same cell, rather than None.
                return move(column > 0 ? column - 1 : column, row);
            case Key::Right:
                return move(column < 15 ? column + 1 : column, row);
            case Key::Up:
                return move(column, row > 0 ? row - 1 : row);
            case Key::Down:
                return move(column, row < 15 ? row + 1 : row);
            case Key::Home:
                return move(0, row);
            case Key::End:
                return move(15, row);
            case Key::PageUp:
                return move(column, 0);
            case Key::PageDown:
                return move(column, 15);
            case Key::Enter:
            case Key::Space:
                return {KeyAction::Kind::Copy, cell};
            case Key::Menu:
                return {KeyAction::Kind::OpenMenu, cell};
            default:
                return {};
        }
    }
    if (ctrlOnly && key.key == Key::Home) {
        return move(0, 0);
    }
    if (ctrlOnly && key.key == Key::End) {
        return move(15, 15);
    }
    if (ctrlOnly && key.key == Key::C) {
        return {KeyAction::Kind::Copy, cell};
    }
    const bool shiftOnly = key.shift && !key.ctrl && !key.alt;
    if (shiftOnly && key.key == Key::F10) {
        return {KeyAction::Kind::OpenMenu, cell};
    }
    if ((shiftOnly && key.key == Key::Enter) ||
        (key.ctrl && key.shift && !key.alt && key.key == Key::C)) {
        return {KeyAction::Kind::CopyShown, cell};
    }
    return {};
}

PointerPos cellCentre(std::uint8_t cell) {
    return {kCellSize * (cell % 16) + kCellSize / 2, kCellSize * (cell / 16) + kCellSize / 2};
}

PointerPos menuCorner(std::uint8_t cell) {
    const PointerPos corner = ChartRenderer::outlineCorner(cell);
    return {corner.x, corner.y + kCellSize};
}

}  // namespace glyphgrid
