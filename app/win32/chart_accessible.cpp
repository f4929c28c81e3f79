/*
 * Answers a screen reader's questions about the chart by turning MSAA child ids into cells and
 * asking the canvas for the rest. No page or outline is kept here, so an answer reflects the
 * canvas at the time of the call. Id 0, CHILDID_SELF, is the table itself, and -1 means there is
 * no such child. Arrow navigation asks keyAction where a key would lead, so it has no grid
 * arithmetic of its own.
 */
#include "app/win32/chart_accessible.h"

#include "app/cell_text.h"
#include "app/chart_keys.h"
#include "app/win32/win32_text.h"

namespace glyphgrid {

namespace {

// Also the id of the last cell, since ids start at 1.
constexpr LONG kCells = 256;

// The reverse of childOf: id 1 is cell 0, id 256 is cell 255. Not for CHILDID_SELF, as 0 - 1 would
// wrap to cell 255.
std::uint8_t cellOf(LONG id) {
    return static_cast<std::uint8_t>(id - 1);
}

// Where a key moves the outline from cell: the grid the keys know.
std::uint8_t moved(std::uint8_t cell, Key key, bool ctrl = false) {
    return keyAction({key, ctrl, false, false}, cell).cell;
}

// One step of an arrow key; none past the grid's edges, where the key stays.
LONG stepped(std::uint8_t cell, Key key) {
    const std::uint8_t to = moved(cell, key);
    return to != cell ? childOf(to) : -1;
}

}  // namespace

ChartAccessible::ChartAccessible(AccessibleCanvas& canvas)
    : AccessibleObject(kCells), canvas_(canvas) {}

std::wstring ChartAccessible::nameOf(LONG id) const {
    return wide(id == CHILDID_SELF ? pageName(canvas_.page())
                                   : cellName(canvas_.page(), cellOf(id)));
}

std::wstring ChartAccessible::descriptionOf(LONG id) const {
    return id == CHILDID_SELF ? std::wstring() : wide(cellDescription(canvas_.page(), cellOf(id)));
}

LONG ChartAccessible::roleOf(LONG id) const {
    return id == CHILDID_SELF ? ROLE_SYSTEM_TABLE : ROLE_SYSTEM_CELL;
}

LONG ChartAccessible::stateOf(LONG id) const {
    LONG bits = STATE_SYSTEM_FOCUSABLE;
    if (id == CHILDID_SELF) {
        return bits | (focused() ? STATE_SYSTEM_FOCUSED : 0);
    }
    bits |= STATE_SYSTEM_SELECTABLE;
    // The outlined cell stays selected without the focus, in step with selectedChild and
    // focusedChild.
    if (cellOf(id) == canvas_.outlinedCell()) {
        bits |= STATE_SYSTEM_SELECTED | (focused() ? STATE_SYSTEM_FOCUSED : 0);
    }
    return bits;
}

RECT ChartAccessible::locationOf(LONG id) const {
    return id == CHILDID_SELF ? AccessibleObject::locationOf(id) : canvas_.cellOnScreen(cellOf(id));
}

std::wstring ChartAccessible::defaultActionOf(LONG id) const {
    return id == CHILDID_SELF ? std::wstring() : L"Copy";
}

void ChartAccessible::doDefaultAction(LONG id) {
    canvas_.activate(cellOf(id));
}

LONG ChartAccessible::focusedChild() const {
    return focused() ? childOf(canvas_.outlinedCell()) : -1;
}

LONG ChartAccessible::selectedChild() const {
    return childOf(canvas_.outlinedCell());
}

LONG ChartAccessible::neighbour(LONG id, LONG direction) const {
    if (id == CHILDID_SELF) {
        // The cells Ctrl+Home and Ctrl+End go to.
        const std::uint8_t from = canvas_.outlinedCell();
        return direction == NAVDIR_FIRSTCHILD  ? childOf(moved(from, Key::Home, true))
               : direction == NAVDIR_LASTCHILD ? childOf(moved(from, Key::End, true))
                                               : -1;
    }
    const std::uint8_t cell = cellOf(id);
    switch (direction) {
        case NAVDIR_LEFT:
            return stepped(cell, Key::Left);
        case NAVDIR_RIGHT:
            return stepped(cell, Key::Right);
        case NAVDIR_UP:
            return stepped(cell, Key::Up);
        case NAVDIR_DOWN:
            return stepped(cell, Key::Down);
        // In reading order, which goes on across the rows' ends.
        case NAVDIR_NEXT:
            // Plain counting of ids, so unlike the arrows it ends only at the table's ends: 256
            // has no next, 1 no previous.
            return id < kCells ? id + 1 : -1;
        case NAVDIR_PREVIOUS:
            return id > 1 ? id - 1 : -1;
        default:
            return -1;
    }
}

LONG ChartAccessible::childAt(POINT point) const {
    const auto cell = canvas_.cellAtScreen(point);
    // A point off the grid belongs to the table, so the answer is 0 here and not -1.
    return cell ? childOf(*cell) : CHILDID_SELF;
}

// The system clears a thread's focus while another program's window is active.
bool ChartAccessible::focused() const {
    // GetFocus knows only the calling thread's focus, so this must run on the canvas's own thread.
    return ::GetFocus() == canvas_.canvasWindow();
}

}  // namespace glyphgrid
