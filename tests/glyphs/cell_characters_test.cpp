/*
 * Checks what cellCharacter() reports for a code on a page: its code point, its name and whether
 * the cell is drawn, blank, undrawn or unassigned. Chosen codes are compared with a fixed table,
 * then a sweep over every page and code ties the drawn kind to the glyph's own rows. The last test
 * asks for a page that does not exist.
 */
#include "glyphs/cell_characters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace glyphgrid {
namespace {

TEST(CellCharactersTest, NameWhatEachPageShows) {
    const struct {
        CodePage page;
        std::uint8_t code;
        char32_t codePoint;
        const char* name;
        CellKind kind;
    } cases[] = {
        {CodePage::Koi8r, 0xC1, U'\u0430', "CYRILLIC SMALL LETTER A", CellKind::Drawn},
        {CodePage::Cp866, 0xC1, U'\u2534', "BOX DRAWINGS LIGHT UP AND HORIZONTAL", CellKind::Drawn},
        {CodePage::Cp1251, 0xC1, U'\u0411', "CYRILLIC CAPITAL LETTER BE", CellKind::Drawn},
        {CodePage::Cp866, 0x01, U'\u263A', "WHITE SMILING FACE", CellKind::Drawn},
        {CodePage::Cp866, 0xFC, U'\u0401', "CYRILLIC CAPITAL LETTER IO", CellKind::Drawn},
        // Drawn in another character's shape, named for its own.
        {CodePage::Cp866, 0x7C, U'|', "VERTICAL LINE", CellKind::Drawn},
        {CodePage::Cp1251, 0xAD, U'\u00AD', "SOFT HYPHEN", CellKind::Drawn},
        {CodePage::Koi8r, 0x00, U'\0', "NULL", CellKind::Blank},
        {CodePage::Cp866, 0xFF, U'\u00A0', "NO-BREAK SPACE", CellKind::Blank},
        {CodePage::Koi8r, 0x80, U'\u2500', "BOX DRAWINGS LIGHT HORIZONTAL", CellKind::Undrawn},
        {CodePage::Cp1251, 0x98, U'\0', "", CellKind::Unassigned},
    };
    // The trace adds page and code to each failure inside the loop. The code is widened to int
    // because a stream would print a std::uint8_t as a character.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "page " << static_cast<int>(c.page) << " 0x" << std::hex << int{c.code});
        const CellCharacter cell = cellCharacter(c.page, c.code);
        EXPECT_EQ(cell.codePoint, c.codePoint);
        EXPECT_EQ(cell.name, c.name);
        EXPECT_EQ(cell.kind, c.kind);
    }
}

TEST(CellCharactersTest, DrawnExactlyWhereTheGlyphHasInk) {
    for (int page = 0; page < kCodePageCount; ++page) {
        for (int code = 0; code < 256; ++code) {
            const auto p = static_cast<CodePage>(page);
            const auto c = static_cast<std::uint8_t>(code);
            const auto rows = glyphRows(p, c);
            const bool ink = std::any_of(rows.begin(), rows.end(), [](auto r) { return r != 0; });
            // Comparing two booleans catches both slips: an inked glyph not called drawn, and an
            // empty one that is. It does not tell the other three kinds apart.
            EXPECT_EQ(cellCharacter(p, c).kind == CellKind::Drawn, ink)
                << "page " << page << " 0x" << std::hex << code;
        }
    }
}

TEST(CellCharactersTest, PageOutsideTheTablesIsUnassigned) {
    // 3 is the first value past the last page.
    const CellCharacter cell = cellCharacter(static_cast<CodePage>(3), 0x41);
    EXPECT_EQ(cell.kind, CellKind::Unassigned);
    EXPECT_TRUE(cell.name.empty());
}

}  // namespace
}  // namespace glyphgrid
