// TEMPORARY: blank tables until the generated font data lands.
#include "glyphs/glyph_tables.h"
namespace glyphgrid {
const std::array<std::uint8_t, kCodePageCount * kTableSize> GlyphTables{};
}
