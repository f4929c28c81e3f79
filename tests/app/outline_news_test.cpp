#include "app/outline_news.h"

#include <gtest/gtest.h>

namespace glyphgrid {
namespace {

using Change = OutlineNews::Change;

// One run of outlines, each with what a reader must be told then.
TEST(OutlineNews, NewPagesAndCellsAreNewsTheSameCellIsNot) {
    const struct {
        CodePage page;
        std::uint8_t cell;
        Change change;
    } steps[] = {
        {CodePage::Cp866, 0x00, {false, false, std::nullopt}},  // the start-up state
        {CodePage::Cp866, 0x01, {false, true, 0x00}},
        {CodePage::Cp866, 0x01, {false, false, std::nullopt}},
        {CodePage::Cp1251, 0x00, {true, true, std::nullopt}},  // every cell is new
        {CodePage::Cp1251, 0xFF, {false, true, 0x00}},
        {CodePage::Koi8r, 0xFF, {true, true, std::nullopt}},  // the same cell on a new page
    };
    OutlineNews news;
    for (const auto& s : steps) {
        SCOPED_TRACE(static_cast<int>(s.cell));
        EXPECT_EQ(news.update(s.page, s.cell), s.change);
        EXPECT_EQ(news.page(), s.page);
        EXPECT_EQ(news.cell(), s.cell);
    }
}

TEST(TitleNews, OnlyAChangedTitleIsNews) {
    TitleNews news;
    EXPECT_TRUE(news.update("$00/0"));
    EXPECT_FALSE(news.update("$00/0"));
    EXPECT_TRUE(news.update("$01/1"));
    EXPECT_TRUE(news.update("$00/0"));
}

}  // namespace
}  // namespace glyphgrid
