#!/usr/bin/python3
"""Checks every cell of every page, as the program's table gives it, against Python's codecs.

Usage: check_cell_characters.py DUMP_PROGRAM

A drawn cell shows the character its byte stands for in the page's codec, except where the
chart follows another table on purpose: CP866's PC graphics at 0x01-0x1F and 0x7F, and its last
row, which is code page 437's with Ё and ё at 0xFC and 0xFD. A blank cell carries the codec's
character too: kind Blank for a space or a control, Undrawn for anything visible (KOI8-R's box
drawing and signs), Unassigned, with no character, where the codec has none. Every name is the
character's Unicode name, a control's being the alias unicodedata.lookup() knows it by.
"""

import subprocess
import sys
import unicodedata

CODECS = ["koi8_r", "cp866", "cp1251"]
DRAWN, BLANK, UNDRAWN, UNASSIGNED = range(4)

CP866_OWN = dict(enumerate("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼", start=0x01))
CP866_OWN[0x7F] = "⌂"
CP866_OWN.update(enumerate(bytes(range(0xF0, 0xFF)).decode("cp437"), start=0xF0))
CP866_OWN[0xFC], CP866_OWN[0xFD] = "Ё", "ё"


def expected(page, code, drawn):
    if page == 1 and code in CP866_OWN and drawn:
        return CP866_OWN[code]
    try:
        return bytes([code]).decode(CODECS[page])
    except UnicodeDecodeError:
        return None


def main():
    lines = subprocess.run([sys.argv[1]], check=True, capture_output=True,
                           text=True).stdout.splitlines()
    faults = []
    if len(lines) != 3 * 256:
        faults.append(f"{len(lines)} cells, not 768")
    for line in lines:
        page, code, cp, kind, name = line.split(" ", 4)
        page, code, cp, kind = int(page), int(code, 16), int(cp, 16), int(kind)
        want = expected(page, code, kind == DRAWN)
        where = f"page {page} 0x{code:02X}"
        if want is None:
            if (cp, kind, name) != (0, UNASSIGNED, ""):
                faults.append(f"{where}: unassigned in {CODECS[page]}, got {line}")
            continue
        if cp != ord(want):
            faults.append(f"{where}: U+{cp:04X}, expected U+{ord(want):04X}")
        if kind != DRAWN:
            blank = unicodedata.category(want) in ("Cc", "Zs")
            if kind != (BLANK if blank else UNDRAWN):
                faults.append(f"{where}: kind {kind} for U+{ord(want):04X}")
        try:
            named = unicodedata.lookup(name) == want
        except KeyError:
            named = False
        if not named:
            faults.append(f"{where}: {name!r} does not name U+{ord(want):04X}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
