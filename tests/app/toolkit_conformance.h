// The toolkit seam's contract, as one suite that every binding's test program runs. A binding's
// program defines bindingDriver(): its toolkit, and the system's part played as the system
// plays it (window messages, synthesised window-system input).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/canvas_input.h"
#include "app/queued_toolkit.h"
#include "app/screen_placement.h"
#include "chart/rgb_image.h"

namespace glyphgrid::testing {

using Button = CanvasInput::Button;

// What a driver saw of the popup menu while it was open.
struct MenuSeen {
    bool open = false;
    ScreenPoint corner;
    std::vector<bool> checked;  // by position, the separator included
    std::size_t queuedWhileOpen = 0;
};

// What a driver saw of a message box while it was open.
struct BoxSeen {
    bool open = false;
    std::string title;  // UTF-8
    std::string text;
    int buttons = 0;
    int icons = 0;
    bool windowBlocked = false;  // the chart window could not be used
};

// What the clipboard holds.
struct ClipboardSeen {
    std::optional<std::u16string> text;  // nullopt: no text
    bool otherFormat = false;            // the one fillClipboard() put there beside the text
};

// What a screen reader reads of the chart.
struct ReaderSees {
    std::string chartName;  // UTF-8
    std::optional<int> selectedCell;
    std::string selectedName;
};

class BindingDriver {
  public:
    virtual ~BindingDriver() = default;

    // Before each test: the toolkit with its window "Glyphgrid" and a canvas of the chart's size
    // open, the pointer outside the canvas, no button down and nothing queued. False if the
    // window or the canvas could not be opened.
    virtual bool open() = 0;
    // After each test.
    virtual void close() = 0;
    virtual QueuedToolkit& toolkit() = 0;

    // Pointer input to the canvas, at canvas pixels, with the buttons pressed so far held.
    virtual void move(PointerPos at) = 0;
    virtual void leave() = 0;
    virtual void press(Button button, PointerPos at) = 0;
    virtual void release(Button button, PointerPos at) = 0;
    virtual void doubleClick(PointerPos at) = 0;

    // A key pressed and released while the window is active, with these modifiers held.
    virtual void key(KeyPress press) = 0;

    // Asks to close the window in each way the system has; returns how many asks that was.
    virtual int askToClose() = 0;
    // Puts a system message in the thread's queue, for the wait to handle.
    virtual void postSystemMessage() = 0;
    virtual bool windowShown() = 0;

    // The primary screen, and the window's outer frame as far as the binding can know it.
    virtual ScreenRect screen() = 0;
    virtual ScreenRect outerFrame() = 0;
    // The window's client area in canvas pixels, and its title in UTF-8.
    virtual ScreenRect clientArea() = 0;
    virtual std::string title() = 0;

    // Puts the cursor at this screen point.
    virtual void putCursor(ScreenPoint at) = 0;
    // Where a canvas pixel's top-left corner lies on the screen.
    virtual ScreenPoint screenPointOf(PointerPos at) = 0;
    // Calls open, which opens the toolkit's menu of the shell's five items, and while it is open
    // looks at it, then chooses the item with that identifier with that button, or dismisses
    // it when there is none.
    virtual MenuSeen whileMenuOpen(const std::function<void()>& open, std::optional<int> choose,
                                   Button button) = 0;
    // Calls show, which opens a message box, and while it is open looks at it, then presses OK.
    virtual BoxSeen whileBoxOpen(const std::function<void()>& show) = 0;

    // Puts a text and one format more on the clipboard, as another program would.
    virtual void fillClipboard() = 0;
    virtual ClipboardSeen clipboard() = 0;

    // The canvas as the screen shows it now, row by row in canvas pixels, read without handling
    // any message; empty if it cannot be read.
    virtual std::vector<Rgb> shownCanvas() = 0;

    // What a screen reader is told of the chart now.
    virtual ReaderSees readerSees() = 0;

    // The session ends as the system ends it, inside a message that the toolkit handles; returns
    // when the system would go on to end the process.
    virtual void endSession() = 0;
};

// Defined by each binding's test program.
BindingDriver& bindingDriver();

}  // namespace glyphgrid::testing
