#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "chart/rgb_image.h"

namespace glyphgrid {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// The pixels of a 10 x 6 image that are no longer white.
Pixels touched(const RgbImage& image) {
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
    const char* name;
    bool outline;
    int x, y, w, h;
    Pixels expected;
};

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
    EXPECT_EQ(touched(image).size(), 16u);
}

TEST(DrawingPass, BitRowsSetOnePixelPerSetBitLeftmostFirst) {
    struct Case {
        int x, y;
        std::vector<std::uint8_t> rows;
        Pixels expected;
    };
    // 10 pixels wide: clipped at both sides; and, in the wide image below, well inside.
    const Case cases[] = {
        {2, 1, {0x81}, {{2, 1}, {9, 1}}},
        {0, 0, {0x40, 0x00, 0x01}, {{1, 0}, {7, 2}}},
        {-3, 5, {0xFF}, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}},
        {6, 2, {0xF0}, {{6, 2}, {7, 2}, {8, 2}, {9, 2}}},
        {6, 2, {0x0F}, {}},
        {0, 4, {0x80, 0x80, 0x80}, {{0, 4}, {0, 5}}},
        {0, -2, {0x01, 0x02, 0x04}, {{5, 0}}},
    };
    for (const Case& c : cases) {
        RgbImage image(10, 6);
        DrawingPass(image).bitRows(c.x, c.y, c.rows, kBlack);
        EXPECT_EQ(touched(image), c.expected) << c.x << "," << c.y;
    }
    for (int x = 0; x <= 13; ++x) {
        RgbImage image(24, 3);
        const std::uint8_t rows[] = {0xA5, 0x00, 0xFF};
        DrawingPass(image).bitRows(x, 0, rows, kBlack);
        Pixels expected;
        for (int b = 0; b < 8; ++b) {
            if (0xA5 & (0x80 >> b)) {
                expected.insert({x + b, 0});
            }
            expected.insert({x + b, 2});
        }
        EXPECT_EQ(touched(image), expected) << "at x " << x;
    }
}

TEST(DrawingPass, BitRowsLeaveClearBitsAlone) {
    const Rgb colors[] = {kBlack, kRed};
    for (Rgb color : colors) {
        RgbImage image(24, 1);
        DrawingPass pass(image);
        pass.rect(0, 0, 24, 1, 0x123456);
        const std::uint8_t row[] = {0x80};
        pass.bitRows(4, 0, row, color);
        EXPECT_EQ(image.pixel(4, 0), color);
        for (int x : {3, 5, 11, 12, 13, 14}) {
            EXPECT_EQ(image.pixel(x, 0), 0x123456u) << x;
        }
    }
}

}  // namespace
}  // namespace glyphgrid
