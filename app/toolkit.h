// The seam between the application shell and a GUI toolkit: exactly what the shell and the
// chart renderer need, with the toolkit's numeric codes. Objects are addressed by small numbers
// chosen by the program (window 0, canvas 0, popup menu 0). All calls happen on one thread.
//
// A binding implements it over one system, on top of QueuedToolkit (the event queue and the
// current event), CanvasInput (the canvas's input rules) and screen_placement.h (where the
// window and the menu go): it turns the system's messages into calls of those and queues what
// they give. One conformance suite (tests/app/toolkit_conformance.h) checks every binding.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/key_press.h"
#include "chart/canvas.h"
#include "chart/chart_geometry.h"
#include "glyphs/glyph_tables.h"

namespace glyphgrid {

// Codes returned by Toolkit::waitEvent(). Any other code is a raw system message number.
inline constexpr std::int32_t kControlEvent = 13100;
inline constexpr std::int32_t kMenuEvent = 13101;
inline constexpr std::int32_t kCloseEvent = 13116;

// Event types of a control event raised by a canvas:
// - kLeftClick, kRightClick: that button, pressed on the canvas as the only button down, was
//   released inside it while the canvas held the pointer capture that the press took;
// - kPointerEnter: the first move after the pointer entered the canvas;
// - kPointerMove: every later move over the canvas, or anywhere while it holds the capture.
// Their pointer positions are in canvas pixels, outside the canvas only while it is captured.
inline constexpr std::int32_t kLeftClick = 0;
inline constexpr std::int32_t kRightClick = 1;
inline constexpr std::int32_t kPointerEnter = 65537;
inline constexpr std::int32_t kPointerMove = 65539;
// A key pressed while the canvas's window is active (Escape aside, which is polled).
inline constexpr std::int32_t kKeyPress = 65792;

// The asynchronous state of the Escape key, as a 16-bit word: kKeyDown while the key is down,
// kKeyPressedSincePoll when it was pressed since the previous poll.
inline constexpr std::uint16_t kKeyDown = 0x8000;
inline constexpr std::uint16_t kKeyPressedSincePoll = 0x0001;

class KeyState {
  public:
    virtual ~KeyState() = default;
    virtual std::uint16_t pollEscape() = 0;
};

class Toolkit {
  public:
    virtual ~Toolkit() = default;

    // Opens a top-level window with a fixed client size, its frame centred on the primary
    // screen (rounded down, never off its top-left corner), shown and activated. False if it
    // cannot be opened; openFailure() then says why. The close box, Alt+F4 and the window
    // menu's Close only queue the close-window event: the window stays until release().
    virtual bool openWindow(int window, std::string_view title, int clientWidth,
                            int clientHeight) = 0;
    // One line naming the cause of the last failed openWindow(); empty if none failed.
    virtual std::string openFailure() const = 0;
    // Creates a canvas in a window, holding a white 24-bit image of its own size.
    virtual bool createCanvas(int canvas, int window, int x, int y, int width, int height) = 0;
    // The canvas as ChartRenderer draws on it; the title it sets is its window's. A canvas
    // that does not exist begins no pass.
    virtual Canvas& canvas(int canvas) = 0;

    // Popup menus. Item calls on a menu that does not exist, and check marks of an identifier
    // that no item has, do nothing.
    virtual bool createMenu(int menu) = 0;
    virtual void appendMenuItem(int menu, int id, std::string_view label) = 0;
    virtual void appendMenuSeparator(int menu) = 0;
    virtual void setMenuCheck(int menu, int id, bool checked) = 0;
    // Raises the window, then opens the menu at the cursor less one pixel in x and y; returns
    // when it closes. A chosen item later yields a menu event with its identifier; a dismissed
    // menu yields nothing.
    virtual void showMenu(int menu, int window) = 0;
    // The same with the menu's top-left corner at a point of a canvas, in its pixels, instead
    // of at the cursor: the menu a key opens.
    virtual void showMenuAt(int menu, int window, int canvas, PointerPos at) = 0;

    // Blocks for the next event: a queued one, oldest first, or else handles one system
    // message and returns a code that is none of the codes above.
    virtual std::int32_t waitEvent() = 0;
    // Data of the current event, the one the last waitEvent() handed out.
    virtual std::int32_t eventMenuId() const = 0;
    virtual std::int32_t eventControl() const = 0;
    virtual std::int32_t eventType() const = 0;
    // The pointer position stored with a canvas event; (0, 0) for any other event.
    virtual PointerPos eventPointer() const = 0;
    // The key of a key press of a canvas; Key::Other for any other event.
    virtual KeyPress eventKey() const = 0;

    // For screen readers, after each repaint that outlines a cell: the canvas shows page, with
    // cell outlined. A binding exposes the chart as 256 cells named by cellName() and
    // cellDescription() (app/cell_text.h) and tells when the cell or the page changed; one
    // without screen-reader support ignores this.
    virtual void setOutlinedCell(int canvas, CodePage page, std::uint8_t cell) = 0;

    // The Escape key as this toolkit sees it; alive as long as the toolkit.
    virtual KeyState& escapeKey() = 0;

    // Modal box with one OK button and no icon; returns when it is closed.
    virtual void messageBox(std::string_view title, std::string_view text) = 0;
    // Replaces the clipboard's content with this Unicode text; does nothing if the clipboard
    // cannot be opened.
    virtual void setClipboardText(std::u16string_view text) = 0;

    // Shows the user a line that the program has also written to standard error, where that
    // alone would go unseen (a GUI program on Windows has no console). Returns once it is seen.
    virtual void reportFailure(std::string_view line) = 0;

    // Sets what the binding calls, from inside its message handling, when the session ends
    // under the program (the display goes away, the user logs off), before the process can
    // end: saveNow must keep what would be lost at once, and report a failure on standard error
    // alone. It may come more than once, and on a thread of the toolkit's own while the loop's
    // thread is inside the toolkit. Empty, as at the start: nothing is called.
    virtual void setSessionEndHandler(std::function<void()> saveNow) = 0;

    // Destroys every window, canvas and menu.
    virtual void release() = 0;
};

}  // namespace glyphgrid
