/*
 * Checks the short name and the longer description of a character cell against fixed texts, for
 * codes in three code pages, including blank, undrawn and unassigned ones.
 */
#include "app/cell_text.h"

#include <gtest/gtest.h>

namespace glyphgrid {
namespace {

TEST(CellText, NamesAreShortAndDescriptionsSayTheCharacterAndTheTitle) {
    // Code C1 appears under each page because the page decides the character. Descriptions end
    // with the code in hexadecimal and decimal: C1 is 12 * 16 + 1 = 193.
    const struct {
        CodePage page;
        std::uint8_t code;
        const char* name;
        const char* description;
    } cases[] = {
        {CodePage::Cp1251, 0xC1, "\u0411 C1", "CYRILLIC CAPITAL LETTER BE, $C1/193"},
        {CodePage::Koi8r, 0xC1, "\u0430 C1", "CYRILLIC SMALL LETTER A, $C1/193"},
        {CodePage::Cp866, 0xC1, "\u2534 C1", "BOX DRAWINGS LIGHT UP AND HORIZONTAL, $C1/193"},
        {CodePage::Cp866, 0x01, "\u263A 01", "WHITE SMILING FACE, $01/1"},
        {CodePage::Cp866, 0x41, "A 41", "LATIN CAPITAL LETTER A, $41/65"},
        {CodePage::Cp866, 0x00, "00", "NULL, $00/0"},
        {CodePage::Cp1251, 0x20, "20", "SPACE, $20/32"},
        {CodePage::Koi8r, 0x80, "80", "BOX DRAWINGS LIGHT HORIZONTAL, not drawn, $80/128"},
        {CodePage::Cp1251, 0x98, "98", "unassigned, $98/152"},
    };
    for (const auto& c : cases) {
        // Tells which row failed, as the rows share the same two checks.
        SCOPED_TRACE(c.description);
        EXPECT_EQ(cellName(c.page, c.code), c.name);
        EXPECT_EQ(cellDescription(c.page, c.code), c.description);
    }
}

}  // namespace
}  // namespace glyphgrid
