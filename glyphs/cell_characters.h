// What each cell of a chart is, for screen readers: the character its glyph shows and that
// character's Unicode name. Generated with the glyph tables by tools/make_glyph_tables.py.
#pragma once

#include <cstdint>
#include <string_view>

#include "glyphs/glyph_tables.h"

namespace glyphgrid {

enum class CellKind : std::uint8_t {
    Drawn,       // the glyph shows the character
    Blank,       // the character is a space or a control, which shows nothing
    Undrawn,     // a visible character of the page that this chart leaves blank (KOI8-R's signs)
    Unassigned,  // the page gives the byte no character
};

struct CellCharacter {
    char32_t codePoint = 0;  // 0 when unassigned
    // "CYRILLIC SMALL LETTER A"; a control's alias ("NULL"); empty when unassigned.
    std::string_view name;
    CellKind kind = CellKind::Unassigned;
};

// The character of cell code on page: the one its glyph shows, or for a blank glyph the one its
// byte stands for in that page. A page outside the three reads as unassigned.
CellCharacter cellCharacter(CodePage page, std::uint8_t code);

}  // namespace glyphgrid
