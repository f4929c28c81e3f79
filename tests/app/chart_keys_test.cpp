/*
 * Checks how a key press and the outlined cell become an action, and how a cell code becomes a
 * point on the canvas. Both tests call free functions with no window or toolkit, so they keep no
 * state between cases. A code holds its row in the high hex digit and its column in the low one:
 * 0x45 is row 4, column 5. The small builders fill the modifier flags in the order ctrl, shift,
 * alt.
 */
#include "app/chart_keys.h"

#include <gtest/gtest.h>

namespace glyphgrid {
namespace {

using Kind = KeyAction::Kind;

KeyPress plain(Key key) {
    return {key, false, false, false};
}
KeyPress ctrl(Key key) {
    return {key, true, false, false};
}
KeyPress shift(Key key) {
    return {key, false, true, false};
}

// Right and Left change the low digit, Up and Down the high one, so Down from 0x45 gives 0x55.
// PageUp and PageDown go to the first and last row but keep the column: 0x05 and 0xF5. Modifiers
// must match exactly; Shift+Enter copies, while Ctrl+Shift+Enter does nothing.
TEST(ChartKeys, MoveCopyAndOpenTheMenuFromTheOutlinedCell) {
    const struct {
        KeyPress key;
        int from;
        Kind kind;
        int cell;
    } cases[] = {
        {plain(Key::Right), 0x45, Kind::Move, 0x46},
        {plain(Key::Left), 0x45, Kind::Move, 0x44},
        {plain(Key::Up), 0x45, Kind::Move, 0x35},
        {plain(Key::Down), 0x45, Kind::Move, 0x55},
        // Stopped at the edges, not wrapped into the next row.
        {plain(Key::Right), 0x4F, Kind::Move, 0x4F},
        {plain(Key::Left), 0x40, Kind::Move, 0x40},
        {plain(Key::Up), 0x07, Kind::Move, 0x07},
        {plain(Key::Down), 0xF7, Kind::Move, 0xF7},
        {plain(Key::Right), 0xFF, Kind::Move, 0xFF},
        {plain(Key::Home), 0x45, Kind::Move, 0x40},
        {plain(Key::End), 0x45, Kind::Move, 0x4F},
        {ctrl(Key::Home), 0x45, Kind::Move, 0x00},
        {ctrl(Key::End), 0x45, Kind::Move, 0xFF},
        {plain(Key::PageUp), 0x45, Kind::Move, 0x05},
        {plain(Key::PageDown), 0x45, Kind::Move, 0xF5},
        {plain(Key::Enter), 0xC1, Kind::Copy, 0xC1},
        {plain(Key::Space), 0xC1, Kind::Copy, 0xC1},
        {ctrl(Key::C), 0x00, Kind::Copy, 0x00},
        {shift(Key::Enter), 0xC1, Kind::CopyShown, 0xC1},
        {{Key::C, true, true, false}, 0x98, Kind::CopyShown, 0x98},
        {plain(Key::Menu), 0x45, Kind::OpenMenu, 0x45},
        {shift(Key::F10), 0x45, Kind::OpenMenu, 0x45},
        // Nothing else does anything.
        {plain(Key::C), 0x45, Kind::None, 0},
        {plain(Key::F10), 0x45, Kind::None, 0},
        {plain(Key::Other), 0x45, Kind::None, 0},
        {shift(Key::Right), 0x45, Kind::None, 0},
        {ctrl(Key::Right), 0x45, Kind::None, 0},
        {ctrl(Key::Enter), 0x45, Kind::None, 0},
        {shift(Key::C), 0x45, Kind::None, 0},
        {shift(Key::Space), 0x45, Kind::None, 0},
        {{Key::Enter, true, true, false}, 0x45, Kind::None, 0},
        {{Key::Home, false, false, true}, 0x45, Kind::None, 0},
        {{Key::Menu, false, false, true}, 0x45, Kind::None, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "key " << static_cast<int>(c.key.key) << " ctrl " << c.key.ctrl << " shift "
                     << c.key.shift << " alt " << c.key.alt << " from 0x" << std::hex << c.from);
        const KeyAction action = keyAction(c.key, static_cast<std::uint8_t>(c.from));
        EXPECT_EQ(action.kind, c.kind);
        // For None the cell in the table is only a filler, so it is not compared.
        if (c.kind != Kind::None) {
            EXPECT_EQ(action.cell, c.cell);
        }
    }
}

TEST(ChartKeys, TheCentreOfEveryCellMapsBackToIt) {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int code = 0; code < 256; ++code) {
        const PointerPos centre = cellCentre(static_cast<std::uint8_t>(code));
        EXPECT_EQ(ChartRenderer::cellAt(centre.x, centre.y), code);
    }
    // Fixed points catch a layout mistake that both directions share, which the round trip would
    // let through. 0xC1 is column 1, row 12: 16 * 1 + 8 = 24 and 16 * 12 + 8 = 200.
    EXPECT_EQ(cellCentre(0x00), (PointerPos{8, 8}));
    EXPECT_EQ(cellCentre(0xC1), (PointerPos{24, 200}));
    // Below the outline's left edge: 16c + 4, 16r + 16.
    EXPECT_EQ(menuCorner(0xC1), (PointerPos{20, 208}));
}

}  // namespace
}  // namespace glyphgrid
