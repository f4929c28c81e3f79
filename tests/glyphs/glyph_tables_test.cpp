/*
 * Checks the glyph bitmaps of the three code pages and the functions that read them. Most tests go
 * through glyph(), which slices the raw table by page and code, and compare whole glyphs: which
 * are blank, which are shared between pages, and a few byte for byte. A digest per chart row then
 * covers the remaining bytes. The final tests hold glyphRow() against the same slices, with rows
 * outside the glyph's height and with pages that do not exist.
 */
#include "glyphs/glyph_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glyphgrid {
namespace {

constexpr std::array kPages{CodePage::Koi8r, CodePage::Cp866, CodePage::Cp1251};

// Works out the offset itself instead of calling glyphRow(), so that the test of glyphRow() has
// something independent to compare with. Tables follow each other in the order of the page values,
// and each code takes 16 bytes: 0x41 starts 65 * 16 = 1040 bytes into its page. Nothing is
// range-checked, so page and code must be valid.
std::span<const std::uint8_t, kGlyphHeight> glyph(CodePage page, int code) {
    const auto offset =
        static_cast<std::size_t>(page) * kTableSize + static_cast<std::size_t>(code) * kGlyphHeight;
    return std::span<const std::uint8_t, kGlyphHeight>(GlyphTables.data() + offset, kGlyphHeight);
}

bool isBlank(CodePage page, int code) {
    const auto rows = glyph(page, code);
    return std::all_of(rows.begin(), rows.end(), [](std::uint8_t row) { return row == 0; });
}

bool sameGlyph(CodePage pageA, int codeA, CodePage pageB, int codeB) {
    const auto a = glyph(pageA, codeA);
    const auto b = glyph(pageB, codeB);
    return std::equal(a.begin(), a.end(), b.begin());
}

// Both ends are included; a single code has first equal to last.
struct CodeRange {
    int first;
    int last;
};

struct BlankCase {
    CodePage page;
    std::vector<CodeRange> blank;
};

TEST(GlyphTablesTest, ExactlyTheListedCodesAreBlank) {
    const BlankCase cases[] = {
        {CodePage::Koi8r, {{0x00, 0x20}, {0x7F, 0xA2}, {0xA4, 0xB2}, {0xB4, 0xBF}}},
        {CodePage::Cp866, {{0x00, 0x00}, {0x20, 0x20}, {0xFF, 0xFF}}},
        {CodePage::Cp1251, {{0x00, 0x20}, {0x7F, 0x7F}, {0x98, 0x98}, {0xA0, 0xA0}}},
    };
    for (const auto& [page, blank] : cases) {
        for (int code = 0; code < 256; ++code) {
            const bool listed = std::any_of(blank.begin(), blank.end(), [code](CodeRange r) {
                return code >= r.first && code <= r.last;
            });
            // Fails both for a listed code with ink and for an unlisted one without. The KOI8-R
            // ranges add up to 33 + 36 + 15 + 12 = 96 codes, which leaves the 160 glyphs that the
            // next test counts.
            EXPECT_EQ(isBlank(page, code), listed)
                << "page " << static_cast<int>(page) << " code 0x" << std::hex << code;
        }
    }
}

// Pairs (KOI8-R code, Windows-1251 code) that stand for the same character.
std::vector<std::pair<int, int>> sharedCharacters() {
    // Adds up to 94 ASCII characters, 2 for the letter yo and 2 * 32 other letters, 160 in all.
    std::vector<std::pair<int, int>> pairs;
    for (int code = 0x21; code <= 0x7E; ++code) {
        pairs.emplace_back(code, code);
    }
    pairs.emplace_back(0xA3, 0xB8);  // ё
    pairs.emplace_back(0xB3, 0xA8);  // Ё
    // KOI8-R order of the lower-case letters at 0xC0; the capitals follow at 0xE0. In
    // Windows-1251 the letters run in alphabet order from 0xE0 (lower) and 0xC0 (upper).
    constexpr std::u32string_view koi8Order = U"юабцдефгхийклмнопярстужвьызшэщчъ";
    for (int i = 0; i < static_cast<int>(koi8Order.size()); ++i) {
        // U+0430 is the first small letter, so this is the place in the alphabet counted from 0.
        // For i = 0 the letter is U+044E, index 30: 0xC0 pairs with 0xFE, and the capital at 0xE0
        // with 0xDE. Yo lies outside this run of code points, hence its two separate pairs above.
        const int alphabetIndex = static_cast<int>(koi8Order[i]) - 0x0430;
        pairs.emplace_back(0xC0 + i, 0xE0 + alphabetIndex);
        pairs.emplace_back(0xE0 + i, 0xC0 + alphabetIndex);
    }
    return pairs;
}

TEST(GlyphTablesTest, Koi8rReusesTheCp1251GlyphOfEverySharedCharacter) {
    const auto pairs = sharedCharacters();
    ASSERT_EQ(pairs.size(), 160u);  // every glyph of the KOI8-R table
    for (const auto& [koi8, cp1251] : pairs) {
        // Needed beside the comparison, because two blank glyphs would count as the same.
        EXPECT_FALSE(isBlank(CodePage::Koi8r, koi8)) << std::hex << koi8;
        EXPECT_TRUE(sameGlyph(CodePage::Koi8r, koi8, CodePage::Cp1251, cp1251))
            << "KOI8-R 0x" << std::hex << koi8 << " vs Windows-1251 0x" << cp1251;
    }
}

// KOI8-R stands in for Windows-1251 too, as the test above shows that they share these glyphs.
TEST(GlyphTablesTest, Cp866DrawsEveryAsciiCharacterInItsOwnDesign) {
    for (int code = 0x21; code <= 0x7E; ++code) {
        EXPECT_FALSE(sameGlyph(CodePage::Cp866, code, CodePage::Koi8r, code))
            << "code 0x" << std::hex << code;
    }
}

struct FixtureCase {
    CodePage page;
    int code;
    std::array<std::uint8_t, kGlyphHeight> rows;
    const char* what;
};

// A few glyphs byte for byte: they pin row order (top first), bit order (bit 7 leftmost) and
// spots of each layout where a slip would still leave a non-blank glyph.
TEST(GlyphTablesTest, GlyphsSitAtTheirCodes) {
    const FixtureCase cases[] = {
        {CodePage::Cp1251,
         0x41,
         {0x00, 0x00, 0x00, 0x00, 0x18, 0x24, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x00,
          0x00},
         "A, design A"},
        {CodePage::Cp866,
         0x46,
         {0x00, 0x00, 0xFE, 0x66, 0x62, 0x68, 0x78, 0x68, 0x60, 0x60, 0x60, 0xF0, 0x00, 0x00, 0x00,
          0x00},
         "F, design B"},
        {CodePage::Cp866,
         0xDD,
         {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0,
          0xF0},
         "left half block"},
        {CodePage::Cp866,
         0xFC,
         {0x6C, 0x6C, 0x00, 0xFE, 0x66, 0x62, 0x68, 0x78, 0x68, 0x62, 0x66, 0xFE, 0x00, 0x00, 0x00,
          0x00},
         "Yo, where the standard 866 row has the numero sign"},
        {CodePage::Cp1251,
         0xB9,
         {0x00, 0x00, 0x00, 0x00, 0x92, 0x95, 0x95, 0xD2, 0xD0, 0xB7, 0xB0, 0x90, 0x90, 0x90, 0x00,
          0x00},
         "numero sign"},
    };
    // The left half block catches reversed bits, which would turn 0xF0 into 0x0F. The F catches
    // reversed rows, which would move its top bar from row 2 to row 13.
    for (const auto& [page, code, rows, what] : cases) {
        const auto actual = glyph(page, code);
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), actual.begin()))
            << "page " << static_cast<int>(page) << " code 0x" << std::hex << code << ": " << what;
    }
}

// Every byte of the generated tables, as one FNV-1a digest per chart row (16 codes, 256 bytes):
// a wrong row byte or two glyphs exchanged shows up as the row it sits in. Regenerating the
// tables on purpose changes these; the failure message prints the new table.
std::uint64_t digest(std::span<const std::uint8_t> bytes) {
    // The XOR comes before the multiplication, which is what makes this FNV-1a and not FNV-1. The
    // product is meant to wrap modulo 2^64, as unsigned arithmetic does.
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 0x100000001B3u;
    }
    return hash;
}

TEST(GlyphTablesTest, EveryByteIsTheGeneratorsOutput) {
    constexpr std::size_t kRowBytes = 16 * kGlyphHeight;
    // Indexed by page value, then by the high four bits of the code. Rows with equal bytes have
    // equal digests: the blank rows of KOI8-R repeat one value, and the first eight rows of the
    // first and third pages agree because their ASCII glyphs do.
    constexpr std::uint64_t kDigests[kCodePageCount][16] = {
        {0xD80AC658736BB725, 0xD80AC658736BB725, 0x69E572662F675A49, 0xA2FA8A72F4CBD911,
         0xDC13F13089CF10F0, 0x9F866B39DBC86DDB, 0x665FCB9B410A3FB0, 0xA5C3221F0E528C88,
         0xD80AC658736BB725, 0xD80AC658736BB725, 0xD855F6C4442D76B1, 0x66DCC7EDB1BD1471,
         0xFDE6A0A4BE666A32, 0x12DA4968B1AB5BBA, 0x888ECA2760590592, 0xF2930FD299C39A15},
        {0x48DA5394FE8CFC2F, 0x11A2DB93212FD07C, 0x6A81BB4A2522B9C2, 0x78EBAEBE887A0AA1,
         0x7C0ECF6CE8F2654B, 0xEA0915982CD1607C, 0x1A8FECC7E7D5CCA3, 0xAB1FECABC0678F13,
         0x6B092B1B39C1A383, 0xC9E8796DE8526F52, 0x158FFBBAA3A1162B, 0x41831CB495971B75,
         0xE588C39FD999FD7A, 0xC4BCC4358B64EB8A, 0x459FBAF3DF9D9045, 0x6A75948907DA7203},
        {0xD80AC658736BB725, 0xD80AC658736BB725, 0x69E572662F675A49, 0xA2FA8A72F4CBD911,
         0xDC13F13089CF10F0, 0x9F866B39DBC86DDB, 0x665FCB9B410A3FB0, 0xA5C3221F0E528C88,
         0x6AF18EC124A59F8D, 0xA8EF180EA4050E29, 0x79892E51FA435465, 0x04A5816FA7EBB06A,
         0x2EB8AB6FE529338E, 0x599A2E679DEFFBB5, 0x9E61AC6348F0A88B, 0x77458072159FC26B},
    };
    std::string actual;
    bool same = true;
    // A mismatch is recorded without leaving the loop, so the printed table is complete however
    // many rows differ.
    for (const CodePage page : kPages) {
        const auto table = glyphTable(page);
        for (std::size_t row = 0; row < 16; ++row) {
            const std::uint64_t d = digest(table.subspan(row * kRowBytes, kRowBytes));
            const auto p = static_cast<std::size_t>(page);
            if (d != kDigests[p][row]) {
                same = false;
                ADD_FAILURE() << "page " << p << ", codes 0x" << std::hex << row * 16 << "-0x"
                              << row * 16 + 15 << " differ";
            }
            // Room for 19 characters and the terminating zero: the prefix, 16 digits and a comma.
            char hex[24];
            std::snprintf(hex, sizeof hex, "0x%016llX,", static_cast<unsigned long long>(d));
            // Breaks the line before every fourth value, like the table above, so that the output
            // can be pasted there.
            actual += (row % 4 == 0 ? "\n" : " ") + std::string(hex);
        }
    }
    EXPECT_TRUE(same) << "the tables' digests now:" << actual;
}

TEST(GlyphTablesTest, Cp866VerticalBarIsBroken) {
    const auto rows = glyph(CodePage::Cp866, '|');
    const auto firstInk = std::find_if(rows.begin(), rows.end(), [](auto r) { return r != 0; });
    // The reverse search stops at the last inked row, and base() points just past it. The range
    // from firstInk to there leaves out the blank margins, so a zero inside it is a real gap. A
    // blank glyph would turn that range backwards, which is why the assertion comes first.
    const auto lastInk = std::find_if(rows.rbegin(), rows.rend(), [](auto r) { return r != 0; });
    ASSERT_NE(firstInk, rows.end());
    EXPECT_NE(std::find(firstInk, lastInk.base(), std::uint8_t{0}), lastInk.base())
        << "no gap between the bar's top and bottom";
}

TEST(GlyphRowTest, ReadsTheTablesAndWrapsRows) {
    for (const CodePage page : kPages) {
        for (int code = 0; code < 256; ++code) {
            const auto rows = glyph(page, code);
            for (int row = 0; row < kGlyphHeight; ++row) {
                const auto c = static_cast<std::uint8_t>(code);
                ASSERT_EQ(glyphRow(page, c, row), rows[static_cast<std::size_t>(row)]);
                ASSERT_EQ(glyphRow(page, c, row + kGlyphHeight),
                          rows[static_cast<std::size_t>(row)]);
                // Negative rows must wrap as well: row 15 becomes -1 here and still has to read
                // row 15, although -1 % 16 is -1 in C++.
                ASSERT_EQ(glyphRow(page, c, row - kGlyphHeight),
                          rows[static_cast<std::size_t>(row)]);
            }
        }
    }
}

// GoogleTest runs suites whose names end in DeathTest before the others. The bad values lie just
// below, just above and far beyond the valid pages.
TEST(GlyphRowDeathTest, PageOutsideTheTables) {
    for (const std::int32_t bad : {-1, 3, 1000}) {
        const auto page = static_cast<CodePage>(bad);
#ifdef NDEBUG
        // With NDEBUG defined the call returns, and each row must read as empty.
        for (int row = 0; row < kGlyphHeight; ++row) {
            EXPECT_EQ(glyphRow(page, 0xDB, row), 0) << "page " << bad << " row " << row;
        }
#else
        // Without NDEBUG the call must end the process with this message. EXPECT_DEATH runs it in
        // a child process, so the loop goes on to the next value.
        EXPECT_DEATH(glyphRow(page, 0xDB, 0), "code page outside") << "page " << bad;
#endif
    }
}

}  // namespace
}  // namespace glyphgrid
