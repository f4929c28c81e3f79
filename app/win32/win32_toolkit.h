// The toolkit on the Windows API (USER32 and GDI32). The chart is shown at the whole scale nearest
// to the window's dpi / 96 (at least 1), taken anew when the window moves to a monitor of another
// dpi, and pointer positions are mapped back to chart pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/queued_toolkit.h"
#include "app/toolkit.h"

namespace glyphgrid {

// The Escape key's asynchronous state, system-wide: GetAsyncKeyState(VK_ESCAPE).
class AsyncEscapeKey final : public KeyState {
  public:
    std::uint16_t pollEscape() override;
};

class Win32Toolkit final : public QueuedToolkit {
  public:
    Win32Toolkit();
    ~Win32Toolkit() override;
    Win32Toolkit(const Win32Toolkit&) = delete;
    Win32Toolkit& operator=(const Win32Toolkit&) = delete;

    bool openWindow(std::string_view title, int clientWidth, int clientHeight) override;
    std::string openFailure() const override { return openFailure_; }
    bool createCanvas(int x, int y, int width, int height) override;
    Canvas& canvas() override;

    bool createMenu() override;
    void appendMenuItem(std::int32_t id, std::string_view label) override;
    void appendMenuSeparator() override;
    void setMenuCheck(std::int32_t id, bool checked) override;
    void showMenu() override;
    void showMenuAt(PointerPos at) override;
    void setOutlinedCell(CodePage page, std::uint8_t cell) override;

    void messageBox(std::string_view title, std::string_view text) override;
    void setClipboardText(std::u16string_view text) override;
    void announce(std::string_view text) override;
    // In a message box (owned by the window while it is open), since a GUI program has no
    // console. Without a desktop the box cannot open either, and only the exit status tells.
    void reportFailure(std::string_view line) override;
    void release() override;

    KeyState& escapeKey() override { return escape_; }

    class CanvasWindow;

  protected:
    void handleSystemMessage() override;

  private:
    // Brings the window to the foreground and opens the menu at a point in screen pixels.
    void trackMenu(POINT at);
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool fail(std::string cause);
    // Sizes the window for the chart at dpi and centres it on around, or by the opening rule on
    // the primary screen when around is nullptr. False, with the system's error set, when the
    // frame cannot be measured; the window then stays as it was.
    bool place(int dpi, const RECT* around);
    // The window's own icons in the sizes for dpi, so that the caption's is not resampled.
    void loadIcons(int dpi);

    AsyncEscapeKey escape_;
    std::string openFailure_;
    int scale_ = 1;
    int clientWidth_ = 0;  // in chart pixels
    int clientHeight_ = 0;
    HWND window_ = nullptr;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    HICON dpiBigIcon_ = nullptr;  // the window's, after a dpi change; the class keeps the others
    HICON dpiSmallIcon_ = nullptr;
    HMENU menu_ = nullptr;
    std::unique_ptr<CanvasWindow> canvas_;
};

}  // namespace glyphgrid
