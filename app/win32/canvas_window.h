// The canvas on Windows: the chart's image and the child window that shows it, scaled by a
// whole factor, with the pointer and keys over it turned into canvas events by the shared
// rules (CanvasInput), and the chart as screen readers see it over MSAA.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/canvas_input.h"
#include "app/outline_news.h"
#include "app/win32/chart_accessible.h"
#include "app/win32/win32_toolkit.h"
#include "chart/canvas.h"
#include "chart/damage.h"
#include "chart/rgb_image.h"

namespace glyphgrid {

// The window class of the canvas, registered by the toolkit with CanvasWindow::proc.
inline constexpr wchar_t kCanvasClass[] = L"GlyphgridCanvas";

class Win32Toolkit::CanvasWindow final : public Canvas, public AccessibleCanvas {
  public:
    // The canvas, its image white and width x height chart pixels, shown at scale; its events
    // go to toolkit's queue. No window until create().
    CanvasWindow(Win32Toolkit& toolkit, int width, int height, int scale);
    ~CanvasWindow() override;
    CanvasWindow(const CanvasWindow&) = delete;
    CanvasWindow& operator=(const CanvasWindow&) = delete;

    // Makes the child window at (x, y) chart pixels of parent; false if the system would not.
    bool create(HWND parent, int x, int y);
    // From now on the image is shown, and pointer positions mapped back, at this scale; all of
    // it is shown anew at the next paint.
    void rescale(int scale);
    // The window has been destroyed with its parent: the destructor leaves it alone.
    void forget() { hwnd_ = nullptr; }

    // A point of the image in screen pixels.
    POINT screenPoint(PointerPos at) const;

    // Screen readers hear of a new page (the table's name) and of each new outlined cell.
    void setOutlinedCell(CodePage page, std::uint8_t cell);

    HWND canvasWindow() const override { return hwnd_; }
    CodePage page() const override { return news_.page(); }
    std::uint8_t outlinedCell() const override { return news_.cell(); }
    RECT cellOnScreen(std::uint8_t cell) const override;
    std::optional<std::uint8_t> cellAtScreen(POINT point) const override;
    // A click on the cell, as the user would make it.
    void activate(std::uint8_t cell) override;

    RgbImage* beginPass() override { return &image_; }
    // Shown now through a DC of our own, not at the next WM_PAINT: only the rectangles the
    // pass changed, and nothing when it changed nothing.
    void endPass() override;
    // The system passes every title on, the same one too, which a move inside a cell sets.
    void setTitle(std::string_view title) override;

    // The window procedure of kCanvasClass.
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  private:
    static int rowBytes(int width) { return (width * 3 + 3) & ~3; }

    LRESULT handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void dropAccessible();
    void move(HWND hwnd, LPARAM lParam);
    void press(HWND hwnd, WPARAM button, WPARAM held);
    void release(HWND hwnd, WPARAM button, WPARAM held, LPARAM lParam);
    static CanvasInput::Button buttonOf(WPARAM button);
    PointerPos pixelAt(LPARAM lParam) const;
    void convert(const Damage::Rect& rect);
    void show(HDC dc, const Damage::Rect& rect);

    Win32Toolkit& toolkit_;
    int scale_;
    int x_ = 0;  // the place in the window, in chart pixels
    int y_ = 0;
    RgbImage image_;
    Damage damage_{image_};  // what the screen was sent, to find what a pass changed
    std::vector<std::uint8_t> bgr_;
    BITMAPINFO info_{};  // describes bgr_
    HWND hwnd_ = nullptr;
    CanvasInput input_;
    LPARAM lastMove_ = 0;
    OutlineNews news_;
    TitleNews titleNews_;
    ChartAccessible* accessible_ = nullptr;  // made when a client first asks
};

}  // namespace glyphgrid
