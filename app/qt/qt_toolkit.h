// The toolkit on Qt 6 Widgets.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/qt/close_signals.h"
#include "app/qt/display_loss.h"
#include "app/qt/escape_key.h"
#include "app/qt/pointer_map.h"
#include "app/qt/x11/x11_frame.h"
#include "app/queued_toolkit.h"

class QApplication;
class QMenu;
class QPoint;
class QWidget;

namespace glyphgrid {

class CanvasWidget;
class MainWindow;

class QtToolkit final : public QueuedToolkit {
  public:
    QtToolkit();
    ~QtToolkit() override;

    // Creates the application object first unless one exists; fails, without creating it, when
    // no display can be reached.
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
    // Exposes the canvas to screen readers over AT-SPI as a table of the page's 256 cells.
    void setOutlinedCell(CodePage page, std::uint8_t cell) override;

    void messageBox(std::string_view title, std::string_view text) override;
    void setClipboardText(std::u16string_view text) override;
    void announce(std::string_view text) override;
    // Standard error is where a Linux program says it: nothing more.
    void reportFailure(std::string_view) override {}
    // Also hands the text last put on the clipboard to a keeper process, on X11 when no
    // clipboard manager runs, so that it can still be pasted after the program has gone.
    void release() override;

    // The Escape key as seen by this toolkit's windows; watching starts with openWindow(), as
    // does watching SIGTERM, SIGHUP and SIGINT: each closes any open menu or box and queues the
    // close-window event. Watching for the display to go away, which ends the session, starts
    // there too.
    KeyState& escapeKey() override { return escape_; }

    // The window and its canvas as Qt widgets, for tests and benchmarks; nullptr before they
    // are created and after release().
    QWidget* windowWidget() const;
    QWidget* canvasWidget() const;

  private:
    void closeOnSignal();
    // Raises the window and opens the menu with its corner at this screen point.
    void openMenuAt(QPoint corner);
    // Handles Qt's pending events, waiting for one if there are none.
    void handleSystemMessage() override;

    // Watches Qt's lines, the application object's last ones too.
    DisplayLoss displayLoss_;
    std::unique_ptr<QApplication> app_;  // before the widgets, which need it, and out after them
    EscapeKey escape_;
    CloseSignals closeSignals_;
    X11Frame frame_;
    std::unique_ptr<PointerMap> pointer_;  // chosen as the window opens
    std::string openFailure_;
    std::optional<std::u16string> clipText_;  // the last text put on the clipboard
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<MainWindow> window_;
    CanvasWidget* canvas_ = nullptr;  // owned by window_
};

}  // namespace glyphgrid
