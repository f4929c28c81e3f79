/*
 * Tests how a drawing pass paints into an in-memory RGB image. The rectangle cases each paint in
 * black on a fresh 10 x 6 image, and touched() then gathers the non-white pixels to compare with
 * the exact set expected, so a new image has to start out white. Further tests cover overwriting,
 * byte order and the mode a new pass begins in. The last one paints the same band of glyphs on two
 * images, once as plain rectangles and once through cellBand(), and compares the images byte for
 * byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "chart/rgb_image.h"

namespace glyphgrid {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// The pixels of a 10 x 6 image that are no longer white.
Pixels touched(const RgbImage& image) {
    // A set ignores the order and number of times that pixels are painted, so the comparison is
    // about coverage alone. Painting in white would go unnoticed here.
    Pixels out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kWhite) {
                out.insert({x, y});
            }
        }
    }
    return out;
}

struct RectCase {
    // Becomes the suffix of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char* name;
    bool outline;
    int x, y, w, h;
    Pixels expected;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case by its name.
void PrintTo(const RectCase& c, std::ostream* os) {
    *os << c.name;
}

class DrawingPassTest : public testing::TestWithParam<RectCase> {};

TEST_P(DrawingPassTest, CoversExactlyTheseClippedPixels) {
    const RectCase& c = GetParam();
    RgbImage image(10, 6);
    DrawingPass pass(image);
    if (c.outline) {
        pass.setOutlineMode();
    }
    pass.rect(c.x, c.y, c.w, c.h, kBlack);
    EXPECT_EQ(touched(image), c.expected);
}

// Two cases traced: x -3 with width 4 spans columns -3 to 0, and y -4 with height 5 spans rows -4
// to 0, which leaves only (0, 0). The outline at (-1, 4), 3 x 4, has its left edge in column -1
// and its bottom edge in row 7, both outside; the top edge gives (0, 4) and (1, 4), the right edge
// adds (1, 5). Clipping the rectangle before outlining it would wrongly paint (0, 5) as well.
INSTANTIATE_TEST_SUITE_P(
    Rects, DrawingPassTest,
    testing::Values(
        RectCase{"OnePixel", false, 3, 2, 1, 1, {{3, 2}}},
        RectCase{"FilledBlock", false, 1, 1, 2, 2, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        RectCase{"ClippedAtTopLeft", false, -3, -4, 4, 5, {{0, 0}}},
        RectCase{"ClippedAtBottomRight", false, 9, 5, 100, 100, {{9, 5}}},
        RectCase{"ZeroWidth", false, 2, 2, 0, 3, {}},
        RectCase{"NegativeHeight", false, 2, 2, 3, -1, {}},
        RectCase{"WhollyOutside", false, 10, 0, 5, 5, {}},
        RectCase{"NoOverflowNearIntMax", false, INT_MAX - 1, 0, INT_MAX, 1, {}},
        RectCase{"Outline4x3",
                 true,
                 1,
                 1,
                 4,
                 3,
                 {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
        RectCase{"OutlineEdgesClippedEachByItself", true, -1, 4, 3, 4, {{0, 4}, {1, 4}, {1, 5}}},
        RectCase{"OutlineOneHigh", true, 2, 0, 3, 1, {{2, 0}, {3, 0}, {4, 0}}},
        RectCase{"OutlineEmpty", true, 2, 0, 0, 4, {}}),
    [](const auto& info) { return info.param.name; });

TEST(DrawingPass, OverwritesAndPacksRedInTheLowByte) {
    RgbImage image(2, 1);
    DrawingPass pass(image);
    pass.rect(0, 0, 2, 1, kBlack);
    // Covers pixel 1 alone, whose three bytes start at 1 * 3 = 3.
    pass.rect(1, 0, 1, 1, kRed);
    EXPECT_EQ(image.pixel(0, 0), kBlack);
    EXPECT_EQ(image.pixel(1, 0), kRed);
    // R, G, B in memory order, as a toolkit expects for 24-bit RGB.
    EXPECT_EQ(image.bytes()[3], 0xFF);
    EXPECT_EQ(image.bytes()[4], 0x00);
    EXPECT_EQ(image.bytes()[5], 0x00);
}

TEST(DrawingPass, EveryPassStartsFilled) {
    RgbImage image(4, 4);
    {
        DrawingPass first(image);
        first.setOutlineMode();
    }
    DrawingPass second(image);
    second.rect(0, 0, 4, 4, kBlack);
    // An outline would cover 12 of the 16 pixels, so this fails if the mode outlived the first
    // pass.
    EXPECT_EQ(touched(image).size(), 16u);
}

// What cellBand() stands for: a paper rect() of the band, then a 1 x 1 ink rect() per set bit.
void cellBandByRects(DrawingPass& pass, int x, int y, int w, std::span<const std::uint8_t> glyphs,
                     Rgb ink, Rgb paper) {
    // Paper goes first, since a later rect() overwrites an earlier one.
    pass.rect(x, y, w, 16, paper);
    // Both divisions round down: a partial glyph at the end is dropped, and so is a cell that does
    // not fit. A width of 100 gives 6 cells and 4 columns of bare paper; -3 / 16 is 0, so a
    // negative width gives no cells.
    for (std::size_t c = 0; c < glyphs.size() / 16 && static_cast<int>(c) < w / 16; ++c) {
        for (int k = 0; k < 16; ++k) {
            for (int b = 0; b < 8; ++b) {
                if (glyphs[c * 16 + static_cast<std::size_t>(k)] & (0x80 >> b)) {
                    // The glyph fills the right half of its 16-pixel cell, with bit 7 leftmost:
                    // that bit of glyph 1 lands at x + 24.
                    pass.rect(x + static_cast<int>(c) * 16 + 8 + b, y + k, 1, 1, ink);
                }
            }
        }
    }
}

TEST(DrawingPass, CellBandPaintsWhatItsRectsWould) {
    std::vector<std::uint8_t> glyphs(16 * 17 + 5);  // 17 glyphs and a partial one
    // A fixed seed makes failures repeatable. The byte is taken from bit 16 up because the low
    // bits of such a generator repeat after short periods.
    unsigned seed = 12345;
    for (std::uint8_t& byte : glyphs) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    glyphs[3] = 0xFF;
    glyphs[20] = 0x00;
    struct Case {
        int imageWidth, imageHeight;
        int x, y, w;
        std::size_t glyphCount;
        Rgb ink, paper;
    };
    // Widths odd and even, so rows start on and off 16-byte boundaries; bands with room to
    // spare after the cells, cut short inside a cell, and clipped on every side; other colours.
    const Case cases[] = {
        {264, 32, 0, 0, 264, 16, kBlack, kWhite},
        {264, 32, 0, 16, 256, 16, kBlack, kWhite},
        {263, 33, 1, 17, 262, 16, kBlack, kWhite},
        {300, 20, 5, 2, 290, 17, kBlack, kWhite},
        {300, 20, 2, 1, 100, 17, kBlack, kWhite},
        {300, 20, 3, 3, 16 * 17 + 3, 17, kBlack, kWhite},
        {300, 20, 1, 0, 16 * 17 + 2, 17, kBlack, kWhite},
        {99, 16, 0, 0, 99, 6, kBlack, kWhite},
        {98, 16, 0, 0, 97, 7, kBlack, kWhite},
        {50, 16, 0, 0, 40, 0, kBlack, kWhite},
        {50, 20, -7, 0, 60, 4, kBlack, kWhite},
        {50, 20, 20, -5, 60, 4, kBlack, kWhite},
        {50, 20, 20, 10, 60, 4, kBlack, kWhite},
        {50, 20, 0, 0, 0, 4, kBlack, kWhite},
        {50, 20, 0, 0, -3, 4, kBlack, kWhite},
        {64, 16, 0, 0, 64, 4, kRed, kWhite},
        {64, 16, 0, 0, 64, 4, kBlack, 0x123456},
    };
    for (const Case& c : cases) {
        // Keeps 5 bytes of a further glyph in every band; with 17 glyphs that is 277 bytes, the
        // whole vector.
        const std::span<const std::uint8_t> band(glyphs.data(), c.glyphCount * 16 + 5);
        RgbImage expected(c.imageWidth, c.imageHeight);
        RgbImage actual(c.imageWidth, c.imageHeight);
        // The background differs from each ink and paper used, so a pixel painted outside the
        // band, or missed inside it, shows up.
        for (RgbImage* image : {&expected, &actual}) {
            DrawingPass(*image).rect(0, 0, c.imageWidth, c.imageHeight, 0x3399CC);
        }
        DrawingPass reference(expected);
        cellBandByRects(reference, c.x, c.y, c.w, band, c.ink, c.paper);
        DrawingPass(actual).cellBand(c.x, c.y, c.w, band, c.ink, c.paper);
        EXPECT_TRUE(std::ranges::equal(actual.bytes(), expected.bytes()))
            << c.imageWidth << "x" << c.imageHeight << " band at " << c.x << "," << c.y << " w "
            << c.w;
    }
}

}  // namespace
}  // namespace glyphgrid
