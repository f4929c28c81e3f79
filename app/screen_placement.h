// Where the window and the popup menu go on the screen, the same for every binding. All values
// are in one unit, the one the binding places windows in (device pixels where it can).
#pragma once

namespace glyphgrid {

struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The top-left corner of a window of this outer size (its frame included) centred on the area:
// half the room left on each axis, rounded down, and none where there is none, so a window
// larger than the area starts at the area's own corner.
constexpr ScreenPoint centredOrigin(ScreenRect area, int outerWidth, int outerHeight) {
    const auto half = [](int room) { return room > 0 ? room / 2 : 0; };
    return {area.x + half(area.width - outerWidth), area.y + half(area.height - outerHeight)};
}

// The popup menu's top-left corner for the cursor at this point: one pixel up and to the left,
// so that the item under the cursor is not the one at the menu's very corner.
constexpr ScreenPoint menuOrigin(ScreenPoint cursor) {
    return {cursor.x - 1, cursor.y - 1};
}

}  // namespace glyphgrid
