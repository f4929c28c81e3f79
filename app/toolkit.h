// The seam between the application shell and a GUI toolkit: exactly what the shell and the
// chart renderer need. The toolkit holds one window, its one canvas and one popup menu, each
// made once; the blocking wait hands out typed events (app/toolkit_event.h). All calls happen
// on one thread.
//
// A binding implements it over one system, on top of QueuedToolkit (the event queue),
// CanvasInput (the canvas's input rules) and screen_placement.h (where the window and the menu
// go): it turns the system's messages into calls of those and queues what they give. One
// conformance suite (tests/app/toolkit_conformance.h) checks every binding.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/toolkit_event.h"
#include "chart/canvas.h"
#include "chart/chart_geometry.h"
#include "glyphs/glyph_tables.h"

namespace glyphgrid {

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

    // Opens the top-level window with a fixed client size, its frame centred on the primary
    // screen (rounded down, never off its top-left corner), shown and activated. Called once,
    // before anything else, and again only after release(). False if it cannot be opened;
    // openFailure() then says why. The close box, Alt+F4 and the window menu's Close only queue
    // CloseRequested: the window stays until release().
    virtual bool openWindow(std::string_view title, int clientWidth, int clientHeight) = 0;
    // One line naming the cause of the last failed openWindow(); empty if none failed.
    virtual std::string openFailure() const = 0;
    // Creates the window's canvas, once, holding a white 24-bit image of its own size; its
    // pointer and keys become the events of app/toolkit_event.h. False without a window, or if
    // the system would not make it.
    virtual bool createCanvas(int x, int y, int width, int height) = 0;
    // The canvas as ChartRenderer draws on it; the title it sets is its window's. Before the
    // canvas exists and after release(), a canvas that begins no pass.
    virtual Canvas& canvas() = 0;

    // The popup menu, created once; without a window, or when it could not be created, the
    // item calls and showMenu do nothing. A check mark of an identifier that no item has does
    // nothing either.
    virtual bool createMenu() = 0;
    virtual void appendMenuItem(std::int32_t id, std::string_view label) = 0;
    virtual void appendMenuSeparator() = 0;
    virtual void setMenuCheck(std::int32_t id, bool checked) = 0;
    // Raises the window, then opens the menu at the cursor less one pixel in x and y; returns
    // when it closes. A chosen item is queued then as MenuItemChosen with its identifier; a
    // dismissed menu queues nothing.
    virtual void showMenu() = 0;
    // The same with the menu's top-left corner at a point of the canvas, in its pixels, instead
    // of at the cursor: the menu a key opens. Without a canvas, nothing.
    virtual void showMenuAt(PointerPos at) = 0;

    // Blocks for the next event: a queued one, oldest first, or else handles one system
    // message (waiting for one if need be) and returns SystemMessageHandled.
    virtual ToolkitEvent waitEvent() = 0;

    // For screen readers, after each repaint that outlines a cell: the canvas shows page, with
    // cell outlined. A binding exposes the chart as 256 cells named by cellName() and
    // cellDescription() (app/cell_text.h) and tells when the cell or the page changed; one
    // without screen-reader support ignores this.
    virtual void setOutlinedCell(CodePage page, std::uint8_t cell) = 0;

    // The Escape key as this toolkit sees it; alive as long as the toolkit.
    virtual KeyState& escapeKey() = 0;

    // Modal box with one OK button and no icon; returns when it is closed.
    virtual void messageBox(std::string_view title, std::string_view text) = 0;
    // Replaces the clipboard's content with this Unicode text; does nothing if the clipboard
    // cannot be opened.
    virtual void setClipboardText(std::u16string_view text) = 0;
    // Has a screen reader say this short UTF-8 text once, now (what a copy put on the
    // clipboard); nothing where no reader listens.
    virtual void announce(std::string_view text) = 0;

    // Shows the user a line that the program has also written to standard error, where that
    // alone would go unseen (a GUI program on Windows has no console). Returns once it is seen.
    virtual void reportFailure(std::string_view line) = 0;

    // Sets what the binding calls, from inside its message handling, when the session ends
    // under the program (the display goes away, the user logs off), before the process can
    // end: saveNow must keep what would be lost at once, and report a failure on standard error
    // alone; it returns false when that failed, and a binding whose system would end the
    // process with another status then ends it with 1. It may come more than once, and on a
    // thread of the toolkit's own while the loop's thread is inside the toolkit; set it before
    // the window opens. Empty, as at the start: nothing is called.
    virtual void setSessionEndHandler(std::function<bool()> saveNow) = 0;

    // Destroys the window, its canvas and the menu, and forgets every queued event.
    virtual void release() = 0;
};

}  // namespace glyphgrid
