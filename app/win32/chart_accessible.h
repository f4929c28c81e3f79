// The chart for screen readers on Windows (MSAA): the canvas's client object is a table of 256
// cells, child n + 1 being cell n, named by its character and code (app/cell_text.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "app/win32/accessible_object.h"
#include "glyphs/glyph_tables.h"

namespace glyphgrid {

// What the canvas tells its accessible object.
class AccessibleCanvas {
  public:
    virtual ~AccessibleCanvas() = default;
    virtual HWND canvasWindow() const = 0;
    virtual CodePage page() const = 0;
    virtual std::uint8_t outlinedCell() const = 0;
    // A cell's rectangle on screen, in screen pixels: its outline's.
    virtual RECT cellOnScreen(std::uint8_t cell) const = 0;
    // The cell under a point in screen pixels, as the pointer maps it; nullopt off the grid.
    virtual std::optional<std::uint8_t> cellAtScreen(POINT point) const = 0;
    // A cell's default action, a click on it.
    virtual void activate(std::uint8_t cell) = 0;
};

// The IAccessible of the canvas's client area. The outlined cell is the selected one, and the
// focused one while the canvas has the focus; navigation follows the arrow keys' grid and stops
// at its edges.
class ChartAccessible final : public AccessibleObject {
  public:
    explicit ChartAccessible(AccessibleCanvas& canvas);

  private:
    HWND window() const override { return canvas_.canvasWindow(); }
    std::wstring nameOf(LONG id) const override;
    std::wstring descriptionOf(LONG id) const override;
    LONG roleOf(LONG id) const override;
    LONG stateOf(LONG id) const override;
    RECT locationOf(LONG id) const override;
    std::wstring defaultActionOf(LONG id) const override;
    void doDefaultAction(LONG id) override;
    LONG focusedChild() const override;
    LONG selectedChild() const override;
    LONG neighbour(LONG id, LONG direction) const override;
    LONG childAt(POINT point) const override;
    bool focused() const;

    AccessibleCanvas& canvas_;
};

// The child id of a cell, for NotifyWinEvent and the methods above.
constexpr LONG childOf(std::uint8_t cell) {
    return LONG{cell} + 1;
}

}  // namespace glyphgrid
