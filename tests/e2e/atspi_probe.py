#!/usr/bin/python3
"""atspi_probe.py WINDOW: what a screen reader meets of the running program over AT-SPI.

Checks the tree (a frame named by the title, holding a 16 x 16 table of 256 cells), the cells'
names and descriptions on each page, hit testing, and the events a screen reader speaks when
keys move the outline: the new cell focused and selected, the frame renamed to the new title.
Drives the program with xdotool keys; every wait is bounded. Prints what failed and exits 1.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# page, code, name, description
CELLS = {
    1: [(0xC1, "┴ C1", "BOX DRAWINGS LIGHT UP AND HORIZONTAL"),
        (0x01, "☺ 01", "WHITE SMILING FACE"),
        (0x41, "A 41", "LATIN CAPITAL LETTER A"),
        (0x00, "00", "NULL")],
    2: [(0xC1, "Б C1", "CYRILLIC CAPITAL LETTER BE"),
        (0xA0, "A0", "NO-BREAK SPACE")],
    0: [(0xC1, "а C1", "CYRILLIC SMALL LETTER A"),
        (0x80, "80", "BOX DRAWINGS LIGHT HORIZONTAL, not drawn")],
}
PAGE_NAMES = {0: "KOI8-R", 1: "CP866", 2: "Windows-1251"}

events = []


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def pump(seconds, done):
    """Runs the main loop until done() holds; False after seconds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while not done():
        if time.monotonic() > deadline:
            return False
        while context.iteration(False):
            pass
        time.sleep(0.02)
    return True


def on_event(event):
    try:
        events.append((event.type, event.detail1, event.source.name,
                       event.source.getRoleName()))
    except Exception:  # the source went away meanwhile
        pass


def key(*keys):
    subprocess.run(["timeout", "10", "xdotool", "key", *keys], check=True)


def find_frame():
    found = []

    def look():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "glyphgrid":
                found.extend(app)
                return True
        return False

    if not pump(30, look) or not found:
        fail("no application glyphgrid with a window on the accessibility bus")
    return found[0]


def table_of(frame):
    tables = [child for child in frame if child.getRoleName() == "table"]
    if len(tables) != 1:
        fail(f"the frame holds {[c.getRoleName() for c in frame]}, not one table")
    return tables[0]


def check_tree(frame, table):
    if frame.getRoleName() != "frame" or frame.name != "$00/0":
        fail(f"top level: {frame.getRoleName()} {frame.name!r}")
    grid = table.queryTable()
    if (grid.nRows, grid.nColumns, table.childCount) != (16, 16, 256):
        fail(f"table of {grid.nRows} x {grid.nColumns}, {table.childCount} children")
    cell = grid.getAccessibleAt(12, 1)
    if cell.getRoleName() != "table cell" or cell.name != "┴ C1":
        fail(f"row 12 column 1 is {cell.getRoleName()} {cell.name!r}")


def check_names(table, page):
    if table.name != PAGE_NAMES[page]:
        fail(f"the table is named {table.name!r} on page {page}")
    for code, name, description in CELLS[page]:
        cell = table.getChildAtIndex(code)
        if (cell.name, cell.description) != (name, description):
            fail(f"page {page} 0x{code:02X}: {cell.name!r}, {cell.description!r}")


def check_hits(table):
    component = table.queryComponent()
    box = component.getExtents(pyatspi.DESKTOP_COORDS)
    for code in (0x00, 0x23, 0xFF):
        x, y = box.x + 16 * (code % 16) + 8, box.y + 16 * (code // 16) + 8
        hit = component.getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)
        want = table.getChildAtIndex(code).name
        if hit is None or hit.name != want:
            fail(f"the point {x},{y} hits {hit and hit.name!r}, not {want!r}")
        # Its box is its red outline's, 4 px right of the square the pointer maps.
        cell = hit.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if (cell.x, cell.y, cell.width, cell.height) != (x - 4, y - 8, 16, 16):
            fail(f"cell 0x{code:02X} lies at {cell}")


def check_headers(table):
    """Each row and column has a header named by its hex digit, as the chart is read."""
    grid = table.queryTable()
    box = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    for index, row, column in ((12, "C_", "_C"), (0, "0_", "_0"), (15, "F_", "_F")):
        heads = [(grid.getRowHeader(index), row, "table row header"),
                 (grid.getColumnHeader(index), column, "table column header")]
        for head, name, role in heads:
            if head is None or (head.name, head.getRoleName()) != (name, role):
                fail(f"header {index}: {head and (head.name, head.getRoleName())}, not {name}")
        extents = heads[0][0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if (extents.x, extents.y, extents.width, extents.height) != (
                box.x + 4, box.y + 16 * index, 256, 16):
            fail(f"row header {index} lies at {extents}")


def expect_focus(keys, name, title, frame):
    """Presses keys; the cell named name must be focused by an event, the frame retitled."""
    del events[:]
    key(*keys)
    focused = ("object:state-changed:focused", 1, name, "table cell")
    if not pump(10, lambda: focused in events):
        fail(f"after {keys}: no focus event for {name!r}; got {events}")
    if not pump(10, lambda: frame.name == title):
        fail(f"after {keys}: the frame is named {frame.name!r}, not {title!r}")
    renamed = [e for e in events if e[0] == "object:property-change:accessible-name"]
    if not any(e[2] == title and e[3] == "frame" for e in renamed):
        fail(f"after {keys}: no name change of the frame to {title!r}; got {renamed}")


def open_menu(key_name):
    """Opens the menu by a key and waits until one of its items has the focus, so that the keys
    after it reach the menu, not the chart, however slow the machine."""
    del events[:]
    key(key_name)
    if not pump(10, lambda: any(e[0] == "object:state-changed:focused" and e[1] == 1 and
                                e[3].endswith("menu item") for e in events)):
        fail(f"after {key_name}: no menu item has the focus; got {events}")


def check_states(table, focused, other):
    states = table.getChildAtIndex(focused).getState()
    if not (states.contains(pyatspi.STATE_FOCUSED) and states.contains(pyatspi.STATE_SELECTED)):
        fail(f"cell 0x{focused:02X} is not focused and selected")
    if table.getChildAtIndex(other).getState().contains(pyatspi.STATE_SELECTED):
        fail(f"cell 0x{other:02X} is still selected")


def main():
    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused",
                                           "object:state-changed:selected",
                                           "object:property-change:accessible-name")
    frame = find_frame()
    table = table_of(frame)
    check_tree(frame, table)
    check_names(table, 1)
    check_hits(table)
    check_headers(table)

    expect_focus(["Right"], "☺ 01", "$01/1", frame)
    expect_focus(["Down"], "◄ 11", "$11/17", frame)
    check_states(table, 0x11, 0x01)
    # A reader that keeps the states it was told learns that the old cell is no longer selected.
    unselected = ("object:state-changed:selected", 0, "☺ 01", "table cell")
    if not pump(10, lambda: unselected in events):
        fail(f"no event unselects the cell left; got {events}")

    # A page switch renames every cell; the keys choose the menu's items.
    # The menu opens on the page shown, CP866.
    open_menu("shift+F10")
    expect_focus(["Down", "Return"], "00", "$00/0", frame)
    pump(10, lambda: table_of(frame).name == PAGE_NAMES[2])
    check_names(table_of(frame), 2)
    expect_focus(["Right"], "01", "$01/1", frame)
    open_menu("Menu")
    expect_focus(["Up", "Up", "Return"], "00", "$00/0", frame)
    pump(10, lambda: table_of(frame).name == PAGE_NAMES[0])
    check_names(table_of(frame), 0)
    print("ok")


if __name__ == "__main__":
    main()
