// The manual page lists the values of the settings key "encoding" and the page any other value
// shows: both must be the program's own.
#include "glyphs/glyph_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

namespace glyphgrid {
namespace {

struct PageName {
    CodePage page;
    const char* name;  // as the page's source writes it, hyphens escaped
};
constexpr std::array<PageName, 3> kNames{{
    {CodePage::Koi8r, "KOI8\\-R"},
    {CodePage::Cp866, "CP866"},
    {CodePage::Cp1251, "Windows\\-1251"},
}};

std::string nameOf(CodePage page) {
    for (const auto& entry : kNames) {
        if (entry.page == page)
            return entry.name;
    }
    return "?";
}

// The page's source with each line break as one space, as the text runs on when rendered.
std::string pageText() {
    std::ifstream in(GLYPHGRID_MAN_PAGE);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (auto& c : text) {
        if (c == '\n')
            c = ' ';
    }
    return text;
}

TEST(ManPageValuesTest, EncodingValuesAndDefaultAreTheProgramsOwn) {
    static_assert(kNames.size() == kCodePageCount, "every page needs its name here");
    std::string values = "(";
    for (const auto& entry : kNames) {
        if (values.size() > 1)
            values += ", ";
        values += std::to_string(static_cast<int>(entry.page)) + " " + entry.name;
    }
    values += "; any other number shows " + nameOf(kDefaultCodePage) + ")";
    const std::string text = pageText();
    ASSERT_FALSE(text.empty()) << "cannot read " << GLYPHGRID_MAN_PAGE;
    EXPECT_NE(text.find(values), std::string::npos) << "the page lacks " << values;
    // A value that is no number reads as 0, as atoi reads it.
    EXPECT_NE(text.find("reads as 0, so it shows " + nameOf(CodePage::Koi8r)), std::string::npos)
        << "the page does not say what a value that is no number shows";
    EXPECT_NE(text.find(nameOf(kDefaultCodePage) + " (the default)"), std::string::npos)
        << "the page's DESCRIPTION does not name " << nameOf(kDefaultCodePage) << " as the default";
}

}  // namespace
}  // namespace glyphgrid
