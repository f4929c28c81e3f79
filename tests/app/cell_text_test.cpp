/*
 * Checks the texts made for one cell, given by a code page and a byte, against tables. The same
 * byte 0xC1 runs through all three pages, so a character looked up in the wrong one shows up: it
 * is a different letter in Cp1251 and Koi8r, and a line-drawing character in Cp866.
 */
#include "app/cell_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace glyphgrid {
namespace {

// The name is the character and the code in hex, or the code alone where there is no visible
// character to give: code 0, the space, a byte not drawn and one unassigned.
TEST(CellText, NamesSayTheCharacterAndCodeAndDescriptionsTheUnicodeName) {
    const struct {
        CodePage page;
        std::uint8_t code;
        const char* name;
        const char* description;
    } cases[] = {
        {CodePage::Cp1251, 0xC1, "\u0411 C1", "CYRILLIC CAPITAL LETTER BE"},
        {CodePage::Koi8r, 0xC1, "\u0430 C1", "CYRILLIC SMALL LETTER A"},
        {CodePage::Cp866, 0xC1, "\u2534 C1", "BOX DRAWINGS LIGHT UP AND HORIZONTAL"},
        {CodePage::Cp866, 0x01, "\u263A 01", "WHITE SMILING FACE"},
        {CodePage::Cp866, 0x41, "A 41", "LATIN CAPITAL LETTER A"},
        {CodePage::Cp866, 0x00, "00", "NULL"},
        {CodePage::Cp1251, 0x20, "20", "SPACE"},
        {CodePage::Koi8r, 0x80, "80", "BOX DRAWINGS LIGHT HORIZONTAL, not drawn"},
        {CodePage::Cp1251, 0x98, "98", "unassigned"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(cellName(c.page, c.code), c.name);
        EXPECT_EQ(cellDescription(c.page, c.code), c.description);
    }
}

// What a copy of the cell's own character takes, and what a reader hears after each copy.
TEST(CellText, ShownTextsAndWhatACopySays) {
    const struct {
        CodePage page;
        std::uint8_t code;
        // Empty and absent differ: code 0 has an empty text, which is copied, while the unassigned
        // 0x98 has nullopt and copies nothing.
        std::optional<std::u16string> shown;
        const char* copiedShown;
        const char* copiedCodePoint;
    } cases[] = {
        {CodePage::Cp1251, 0xC1, u"\u0411", "copied \u0411", "copied \u00C1, U+00C1"},
        {CodePage::Cp866, 0xC1, u"\u2534", "copied \u2534", "copied \u00C1, U+00C1"},
        {CodePage::Cp866, 0x01, u"\u263A", "copied \u263A", "copied U+0001"},
        {CodePage::Koi8r, 0xC1, u"\u0430", "copied \u0430", "copied \u00C1, U+00C1"},
        {CodePage::Koi8r, 0x80, u"\u2500", "copied \u2500", "copied U+0080"},
        {CodePage::Cp1251, 0x98, std::nullopt, "nothing copied, 98 unassigned", "copied U+0098"},
        {CodePage::Cp1251, 0xA0, u"\u00A0", "copied NO-BREAK SPACE", "copied U+00A0"},
        {CodePage::Cp1251, 0xAD, u"\u00AD", "copied SOFT HYPHEN", "copied U+00AD"},
        {CodePage::Cp866, 0x00, u"", "copied empty text", "copied empty text"},
        {CodePage::Cp866, 0x41, u"A", "copied A", "copied A, U+0041"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copiedShown);
        EXPECT_EQ(shownText(c.page, c.code), c.shown);
        EXPECT_EQ(copiedShown(c.page, c.code), c.copiedShown);
        // Takes no page, so all three 0xC1 rows expect the same U+00C1, whatever character the
        // page shows there.
        EXPECT_EQ(copiedCodePoint(c.code), c.copiedCodePoint);
    }
}

}  // namespace
}  // namespace glyphgrid
