#include "app/cell_text.h"

#include <gtest/gtest.h>

namespace glyphgrid {
namespace {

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

}  // namespace
}  // namespace glyphgrid
