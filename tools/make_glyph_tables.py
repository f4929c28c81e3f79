#!/usr/bin/env python3
"""Writes glyphs/glyph_data.cpp, the three 8x16 glyph tables, from Debian's console fonts.

Usage: python3 tools/make_glyph_tables.py [--fonts DIR] [-o FILE] [--characters FILE]

DIR defaults to /usr/share/consolefonts (package console-setup-linux); FILE defaults to
standard output. --characters also writes glyphs/cell_character_data.cpp: for every cell of
every page, the character it shows and that character's Unicode name, for screen readers.
The output depends only on the font files and Python's Unicode database, so running it twice
gives the same bytes. Any listed character without a visible glyph stops the run with an error.
"""

import argparse
import gzip
import os
import struct
import sys
import unicodedata

PACKAGE = "console-setup-linux"

# Design A (tables 0 and 2) and design B (table 1, the classic PC text-mode look). The first
# font that has a glyph wins; both designs come from the same font family so that one
# licence notice covers them.
DESIGN_A = ["FullCyrSlav-Fixed16.psf.gz"]
DESIGN_B = ["FullCyrSlav-VGA16.psf.gz"]

# Characters that the fonts above lack, and the character of the same font whose glyph is
# drawn in their place. The VGA font has only the triangle forms of the two CP437 pointers,
# and those are exactly the PC glyphs.
STAND_INS = {
    0x25BA: 0x25B6,  # ► BLACK RIGHT-POINTING POINTER -> ▶ BLACK RIGHT-POINTING TRIANGLE
    0x25C4: 0x25C0,  # ◄ BLACK LEFT-POINTING POINTER -> ◀ BLACK LEFT-POINTING TRIANGLE
}

BLANK = None


def chars(text):
    return [ord(c) for c in text]


def ascii_printable():
    return {code: code for code in range(0x21, 0x7F)}


def run(first_code, code_points):
    return {first_code + i: cp for i, cp in enumerate(code_points)}


# --- Code-page layouts: code -> Unicode code point; codes left out stay blank. -------------

CYRILLIC_UPPER = chars("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")
CYRILLIC_LOWER = chars("абвгдежзийклмнопрстуфхцчшщъыьэюя")

# Windows-1251. 0x98 is unassigned and 0xA0 is the no-break space: both blank.
CP1251 = ascii_printable()
CP1251.update(run(0x80, chars("ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ")))
CP1251.update(run(0x90, chars("ђ‘’“”•–—") + [BLANK] + chars("™љ›њќћџ")))
CP1251.update(run(0xA0, [BLANK] + chars("ЎўЈ¤Ґ¦§Ё©Є«¬") + [0x00AD] + chars("®Ї")))
CP1251.update(run(0xB0, chars("°±Ііґµ¶·ё№є»јЅѕї")))
CP1251.update(run(0xC0, CYRILLIC_UPPER))
CP1251.update(run(0xE0, CYRILLIC_LOWER))
CP1251 = {code: cp for code, cp in CP1251.items() if cp is not BLANK}

# Code page 866 with the PC-437 last row (Ё ё at 0xFC and 0xFD). 0x00, 0x20 and 0xFF blank.
CP866 = run(0x01, chars("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"))
CP866.update(ascii_printable())
CP866[0x7F] = ord("⌂")
CP866.update(run(0x80, CYRILLIC_UPPER))
CP866.update(run(0xA0, CYRILLIC_LOWER[:16]))
CP866.update(run(0xB0, chars("░▒▓│┤╡╢╖╕╣║╗╝╜╛┐")))
CP866.update(run(0xC0, chars("└┴┬├─┼╞╟╚╔╩╦╠═╬╧")))
CP866.update(run(0xD0, chars("╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀")))
CP866.update(run(0xE0, CYRILLIC_LOWER[16:]))
CP866.update(run(0xF0, chars("≡±≥≤⌠⌡÷≈°∙·√Ёё■")))

# KOI8-R, only the letters and ASCII; the rest of KOI8-R (box drawing, ©, °, ·) stays blank.
KOI8R = ascii_printable()
KOI8R[0xA3] = ord("ё")
KOI8R[0xB3] = ord("Ё")
KOI8R.update(run(0xC0, chars("юабцдефгхийклмнопярстужвьызшэщчъ")))
KOI8R.update(run(0xE0, chars("ЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ")))

# The counts of drawn codes, as a guard against a slip in the rows above.
assert (len(KOI8R), len(CP866), len(CP1251)) == (256 - 96, 256 - 3, 256 - 36)

# Glyphs that are drawn from another character of the same font at one code only.
GLYPH_OVERRIDES = {
    ("Cp866", 0x7C): 0x00A6,  # the PC vertical bar is broken in the middle
    ("Cp1251", 0xAD): 0x002D,  # soft hyphen: a short dash, the hyphen's glyph
}


# What a blank cell's byte stands for in each page, from Python's codecs; KOI8-R's blanks are
# its box drawing and signs, which the chart leaves undrawn.
CODECS = {"Koi8r": "koi8_r", "Cp866": "cp866", "Cp1251": "cp1251"}

# Controls have no Unicode name, only the aliases of Unicode's NameAliases.txt; these are
# checked against unicodedata.lookup() below.
CONTROL_NAMES = [
    "NULL", "START OF HEADING", "START OF TEXT", "END OF TEXT", "END OF TRANSMISSION",
    "ENQUIRY", "ACKNOWLEDGE", "ALERT", "BACKSPACE", "CHARACTER TABULATION", "LINE FEED",
    "LINE TABULATION", "FORM FEED", "CARRIAGE RETURN", "SHIFT OUT", "SHIFT IN",
    "DATA LINK ESCAPE", "DEVICE CONTROL ONE", "DEVICE CONTROL TWO", "DEVICE CONTROL THREE",
    "DEVICE CONTROL FOUR", "NEGATIVE ACKNOWLEDGE", "SYNCHRONOUS IDLE",
    "END OF TRANSMISSION BLOCK", "CANCEL", "END OF MEDIUM", "SUBSTITUTE", "ESCAPE",
    "INFORMATION SEPARATOR FOUR", "INFORMATION SEPARATOR THREE", "INFORMATION SEPARATOR TWO",
    "INFORMATION SEPARATOR ONE",
]
CONTROL_NAME = dict(enumerate(CONTROL_NAMES))
CONTROL_NAME[0x7F] = "DELETE"

# Cell kinds, as glyphs/cell_characters.h numbers them.
DRAWN, BLANK, UNDRAWN, UNASSIGNED = range(4)
KIND_NAMES = ["CellKind::Drawn", "CellKind::Blank", "CellKind::Undrawn", "CellKind::Unassigned"]


# --- PSF fonts ------------------------------------------------------------------------------

class FontError(Exception):
    pass


class PsfFont:
    """An 8x16 PSF1 or PSF2 font with its Unicode table: code point -> 16 row bytes."""

    def __init__(self, path):
        self.name = os.path.basename(path)
        data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
        if data[:2] == b"\x36\x04":
            glyphs, table = self._psf1(data)
        elif data[:4] == b"\x72\xb5\x4a\x86":
            glyphs, table = self._psf2(data)
        else:
            raise FontError(f"{self.name}: not a PSF font")
        self.glyph_of = {}
        for index, code_points in enumerate(table):
            for cp in code_points:
                self.glyph_of.setdefault(cp, glyphs[index])

    def _psf1(self, data):
        mode, height = data[2], data[3]
        count = 512 if mode & 0x01 else 256
        if height != 16:
            raise FontError(f"{self.name}: glyphs are 8x{height}, not 8x16")
        if not mode & 0x06:
            raise FontError(f"{self.name}: no Unicode table")
        glyphs = [data[4 + i * 16:4 + (i + 1) * 16] for i in range(count)]
        pos, table = 4 + count * 16, []
        for _ in range(count):
            singles, in_sequence = [], False
            while True:
                (value,) = struct.unpack_from("<H", data, pos)
                pos += 2
                if value == 0xFFFF:
                    break
                if value == 0xFFFE:
                    in_sequence = True  # sequences are combined characters: not wanted
                elif not in_sequence:
                    singles.append(value)
            table.append(singles)
        return glyphs, table

    def _psf2(self, data):
        _, header_size, flags, count, size, height, width = struct.unpack_from("<7I", data, 4)
        if (width, height, size) != (8, 16, 16):
            raise FontError(f"{self.name}: glyphs are {width}x{height}, not 8x16")
        if not flags & 0x01:
            raise FontError(f"{self.name}: no Unicode table")
        glyphs = [data[header_size + i * 16:header_size + (i + 1) * 16] for i in range(count)]
        pos, table = header_size + count * 16, []
        for _ in range(count):
            end = data.index(b"\xff", pos)
            entry, pos = data[pos:end], end + 1
            table.append([ord(c) for c in entry.split(b"\xfe")[0].decode("utf-8")])
        return glyphs, table


class Design:
    """The fonts of one type design, searched in order."""

    def __init__(self, fonts_dir, names):
        self.fonts = [PsfFont(os.path.join(fonts_dir, name)) for name in names]
        self.used = set()

    def glyph(self, cp, what):
        for wanted in (cp, STAND_INS.get(cp)):
            for font in self.fonts:
                bitmap = font.glyph_of.get(wanted) if wanted is not None else None
                if bitmap and any(bitmap):
                    self.used.add(font.name)
                    return bytes(bitmap)
        names = ", ".join(font.name for font in self.fonts)
        raise FontError(f"{what}: U+{cp:04X} {chr(cp)} has no visible glyph in {names}")


# --- Tables ---------------------------------------------------------------------------------

def build_table(page, layout, design):
    table = [bytes(16)] * 256
    for code, cp in layout.items():
        drawn = GLYPH_OVERRIDES.get((page, code), cp)
        table[code] = design.glyph(drawn, f"{page} 0x{code:02X}")
    return table


def build_koi8r(cp1251_table):
    # Same character, same bytes: every KOI8-R glyph is the Windows-1251 one.
    code_of = {cp: code for code, cp in CP1251.items()}
    table = [bytes(16)] * 256
    for code, cp in KOI8R.items():
        if cp not in code_of:
            raise FontError(f"Koi8r 0x{code:02X}: U+{cp:04X} is not in the Cp1251 table")
        table[code] = cp1251_table[code_of[cp]]
    return table


def check(page, table, layout):
    for code in range(256):
        blank = not any(table[code])
        if blank != (code not in layout):
            state = "blank" if blank else "drawn"
            raise FontError(f"{page} 0x{code:02X} is {state}, against its layout")


def unicode_name(cp):
    if cp in CONTROL_NAME:
        name = CONTROL_NAME[cp]
        if unicodedata.lookup(name) != chr(cp):
            raise FontError(f"U+{cp:04X}: {name} is not its alias")
        return name
    name = unicodedata.name(chr(cp), "")
    if not name:
        raise FontError(f"U+{cp:04X} has no Unicode name")
    return name


def cell_characters(page, layout):
    """(code point, kind) per code: the glyph's character, or else what the byte stands for."""
    cells = []
    for code in range(256):
        if code in layout:
            cells.append((layout[code], DRAWN))
            continue
        try:
            cp = ord(bytes([code]).decode(CODECS[page]))
        except UnicodeDecodeError:
            cells.append((None, UNASSIGNED))
            continue
        shows_nothing = unicodedata.category(chr(cp)) in ("Cc", "Zs")
        cells.append((cp, BLANK if shows_nothing else UNDRAWN))
    return cells


def render_characters(pages):
    names, offset_of = [], {}
    entries = []
    for page, _, layout in pages:
        for code, (cp, kind) in enumerate(cell_characters(page, layout)):
            name = unicode_name(cp) if cp is not None else ""
            if name and name not in offset_of:
                offset_of[name] = sum(len(n) for n in names)
                names.append(name)
            entries.append((page, code, cp, kind, name))
    total = sum(len(n) for n in names)
    if total > 0xFFFF or max(len(n) for n in names) > 0xFF:
        raise FontError("the names outgrow their offsets")
    lines = [
        "// GENERATED by tools/make_glyph_tables.py; do not edit. Regenerate with",
        "//     python3 tools/make_glyph_tables.py -o glyphs/glyph_data.cpp",
        "//         --characters glyphs/cell_character_data.cpp",
        "// Each cell's character is the one its glyph was taken for from the console fonts; a",
        "// blank cell's is what its byte stands for in the page (Python's codecs). Names are",
        f"// Unicode {unicodedata.unidata_version}'s, from Python's unicodedata; controls by their alias.",
        '#include "glyphs/cell_character_data.h"',
        "",
        "namespace glyphgrid::detail {",
        "",
        "// clang-format off",
        "const std::array<CellEntry, kCodePageCount * 256> CellEntries{{",
    ]
    current = None
    for page, code, cp, kind, name in entries:
        if page != current:
            current = page
            lines.append(f"    // {page}")
        offset = offset_of.get(name, 0)
        lines.append(f"    {{0x{cp or 0:04X}, {offset}, {len(name)}, {KIND_NAMES[kind]}}},"
                     f"  // 0x{code:02X} {name or 'unassigned'}")
    lines += ["}};", "", "const char CellNames[] ="]
    lines += [f'    "{name}"' for name in names]
    lines[-1] += ";"
    lines += ["// clang-format on", "", "}  // namespace glyphgrid::detail", ""]
    return "\n".join(lines)


def describe(cp):
    if cp is None:
        return "blank"
    if cp == 0x00AD:
        return "U+00AD soft hyphen"
    if cp == 0x005C:
        return "U+005C backslash"  # a trailing backslash would splice the next line in
    return f"U+{cp:04X} {chr(cp)}"


def render(pages, sources):
    lines = [
        "// GENERATED by tools/make_glyph_tables.py; do not edit. Regenerate with",
        "//     python3 tools/make_glyph_tables.py -o glyphs/glyph_data.cpp",
        f"// from the console fonts of Debian's {PACKAGE} package (/usr/share/consolefonts):",
    ]
    for label, names in sources:
        lines.append(f"//     {label}: {', '.join(names)}")
    lines += [
        "// The fonts are public domain; the notices of the BDF fonts they were made from are in",
        "// glyphs/LICENSES.md.",
        "//",
        "// One glyph per line: rows 0-15 top to bottom, bit 7 the leftmost pixel.",
        '#include "glyphs/glyph_tables.h"',
        "",
        "namespace glyphgrid {",
        "",
        "// clang-format off",
        "const std::array<std::uint8_t, kCodePageCount * kTableSize> GlyphTables{{",
    ]
    for index, (page, table, layout) in enumerate(pages):
        lines.append(f"    // {index}: {page}")
        for code in range(256):
            row_bytes = ", ".join(f"0x{b:02X}" for b in table[code])
            note = describe(layout.get(code))
            override = GLYPH_OVERRIDES.get((page, code))
            if override is not None:
                note += f", drawn as {describe(override)}"
            lines.append(f"    {row_bytes},  // 0x{code:02X} {note}")
    lines += ["}};", "// clang-format on", "", "}  // namespace glyphgrid", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", default="/usr/share/consolefonts")
    parser.add_argument("-o", "--output")
    parser.add_argument("--characters")
    args = parser.parse_args()
    try:
        design_a = Design(args.fonts, DESIGN_A)
        design_b = Design(args.fonts, DESIGN_B)
        cp1251 = build_table("Cp1251", CP1251, design_a)
        cp866 = build_table("Cp866", CP866, design_b)
        koi8r = build_koi8r(cp1251)
        pages = [("Koi8r", koi8r, KOI8R), ("Cp866", cp866, CP866), ("Cp1251", cp1251, CP1251)]
        for page, table, layout in pages:
            check(page, table, layout)
        for code in range(0x21, 0x7F):
            if cp866[code] == koi8r[code]:
                raise FontError(f"0x{code:02X}: the two designs draw {chr(code)} alike")
        characters = render_characters(pages) if args.characters else None
    except (FontError, OSError) as error:
        sys.exit(f"make_glyph_tables: {error}")
    if characters is not None:
        with open(args.characters, "w", encoding="utf-8", newline="\n") as out:
            out.write(characters)
    sources = [("tables 0 and 2", sorted(design_a.used)), ("table 1", sorted(design_b.used))]
    text = render(pages, sources)
    if args.output:
        with open(args.output, "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
