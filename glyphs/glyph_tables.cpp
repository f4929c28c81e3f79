/*
 * Turns page, code and row into a single index into GlyphTables; with assertions compiled out, a
 * bad page still reads as an empty row.
 */
#include "glyphs/glyph_tables.h"

#include <cassert>

namespace glyphgrid {

std::uint8_t glyphRow(CodePage page, std::uint8_t code, int row) {
    const auto p = static_cast<std::int32_t>(page);
    assert(isCodePage(p) && "code page outside the glyph tables");
    if (!isCodePage(p)) {
        return 0;
    }
    // The mask wraps the row within its glyph, negative rows included, as long as kGlyphHeight is
    // a power of two.
    return GlyphTables[static_cast<std::size_t>(p) * kTableSize + std::size_t{code} * kGlyphHeight +
                       static_cast<std::size_t>(row & (kGlyphHeight - 1))];
}

}  // namespace glyphgrid
