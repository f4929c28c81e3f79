/*
 * Checks the chart drawing by rendering into in-memory canvases and comparing the pixels with
 * expectations worked out separately here. Title text and the mapping from pointer position to
 * character code are tested alone first, and the drawing tests build on that mapping. drawByRects
 * paints a slow reference picture that the renderer must match byte for byte. Later tests set an
 * outlined picture against one drawn with kOffGrid, so that the differing pixels are the outline
 * alone. The canvas also records its title and completed passes, which show what a draw did
 * besides painting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "chart/chart_renderer.h"

namespace glyphgrid {
namespace {

using Pixels = std::set<std::pair<int, int>>;

constexpr CodePage kPages[] = {CodePage::Koi8r, CodePage::Cp866, CodePage::Cp1251};
constexpr PointerPos kOffGrid{260, 10};  // right-hand strip: no cell

// Pixels that differ between two images of the same size.
Pixels difference(const RgbImage& a, const RgbImage& b) {
    Pixels out;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                out.insert({x, y});
            }
        }
    }
    return out;
}

// The one-pixel border of the 16 x 16 square with its top-left corner at (left, top).
Pixels border(int left, int top) {
    // The set absorbs the corners, which two sides share: 64 insertions leave 60 pixels.
    Pixels out;
    for (int i = 0; i < 16; ++i) {
        out.insert({left + i, top});
        out.insert({left + i, top + 15});
        out.insert({left, top + i});
        out.insert({left + 15, top + i});
    }
    return out;
}

TEST(TitleFor, HexThenDecimal) {
    const std::pair<std::uint8_t, const char*> cases[] = {
        {0, "$00/0"}, {10, "$0A/10"}, {65, "$41/65"}, {0xAB, "$AB/171"}, {255, "$FF/255"}};
    for (const auto& [code, title] : cases) {
        EXPECT_EQ(ChartRenderer::titleFor(code), title);
    }
}

TEST(CellAt, MapsSixteenPixelCellsAndTruncatesTowardZero) {
    struct Case {
        std::int32_t x, y;
        std::optional<std::uint8_t> code;
    };
    // Division truncates toward zero, so -5 / 16 and -15 / 16 are 0 and still hit the first column
    // or row, while -16 / 16 is -1 and misses. (100, 200) is column 6, row 12, hence 12 * 16 + 6 =
    // 0xC6.
    const Case cases[] = {{0, 0, 0x00},   {15, 15, 0x00},   {16, 0, 0x01},
                          {0, 16, 0x10},  {255, 255, 0xFF}, {100, 200, 0xC6},
                          {-5, 20, 0x10}, {-15, -15, 0x00}, {256, 0, {}},
                          {263, 255, {}}, {0, 256, {}},     {-16, 0, {}},
                          {0, -16, {}},   {INT_MIN, 0, {}}, {INT_MAX, INT_MAX, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(ChartRenderer::cellAt(c.x, c.y), c.code) << c.x << "," << c.y;
    }
}

// The pass as the chart is defined, one rectangle at a time: a white fill of 264 x 264, a black
// 1 x 1 rectangle per set glyph bit, then the red outline of the pointed cell.
void drawByRects(RgbImage& image, CodePage page, PointerPos pointer) {
    DrawingPass pass(image);
    // The outline of column 15 covers x 244 to 259, beyond the 256 pixels of the cells, so the
    // white area has to reach further than the grid.
    pass.rect(0, 0, 264, 264, kWhite);
    for (int code = 0; code < 256; ++code) {
        for (int k = 0; k < 16; ++k) {
            for (int b = 0; b < 8; ++b) {
                // Bit 7 is the leftmost pixel of a glyph row. Code 0x41 is column 1, row 4, so its
                // bits land at x 24 to 31, from y 64 down.
                if (glyphRow(page, static_cast<std::uint8_t>(code), k) & (0x80 >> b)) {
                    pass.rect(code % 16 * 16 + b + 8, code / 16 * 16 + k, 1, 1, kBlack);
                }
            }
        }
    }
    if (const auto code = ChartRenderer::cellAt(pointer.x, pointer.y)) {
        // The outline comes last because it must win over glyph ink in its top and bottom rows,
        // and because rect() no longer fills once outline mode is on.
        pass.setOutlineMode();
        pass.rect(*code % 16 * 16 + 4, *code / 16 * 16, 16, 16, kRed);
    }
}

TEST(Draw, SameBytesAsTheRectangleByRectanglePass) {
    const PointerPos pointers[] = {{0, 0}, {255, 255}, {-5, 20}, {100, 100}, {15, 240}, kOffGrid};
    // The chart's own size, and canvases larger and smaller than it, over a picture of their own.
    const std::pair<int, int> sizes[] = {{kChartWidth, kChartHeight}, {300, 270}, {100, 50}};
    for (const auto& [width, height] : sizes) {
        for (CodePage page : kPages) {
            for (PointerPos pointer : pointers) {
                MemoryCanvas canvas(width, height);
                RgbImage expected(width, height);
                // Both images start from the same colour, so on the larger canvas a stray pixel
                // outside the chart would show up as a difference.
                DrawingPass(*canvas.beginPass()).rect(0, 0, width, height, 0x3399CC);
                DrawingPass(expected).rect(0, 0, width, height, 0x3399CC);
                ChartRenderer::draw(canvas, page, pointer);
                drawByRects(expected, page, pointer);
                ASSERT_TRUE(std::ranges::equal(canvas.image().bytes(), expected.bytes()))
                    << width << "x" << height << " page " << static_cast<int>(page) << " pointer "
                    << pointer.x << "," << pointer.y;
            }
        }
    }
}

TEST(Draw, GlyphBitsLandInTheRightHalfOfEachCell) {
    for (CodePage page : kPages) {
        MemoryCanvas canvas(kChartWidth, kChartHeight);
        ChartRenderer::draw(canvas, page, kOffGrid);
        const RgbImage& image = canvas.image();
        for (int y = 0; y < kChartHeight; ++y) {
            for (int x = 0; x < kChartWidth; ++x) {
                const int c = x / 16;
                const int b = x % 16 - 8;  // bit index in the glyph row, or < 0 in the left half
                bool ink = false;
                if (c < 16 && b >= 0) {
                    const auto code = static_cast<std::uint8_t>(16 * (y / 16) + c);
                    ink = (glyphRow(page, code, y % 16) & (0x80 >> b)) != 0;
                }
                ASSERT_EQ(image.pixel(x, y), ink ? kBlack : kWhite)
                    << "page " << static_cast<int>(page) << " at " << x << "," << y;
            }
        }
    }
}

TEST(Draw, OutlinesThePointedCellInRedAndSetsTheTitle) {
    struct Case {
        PointerPos pointer;
        int left, top;
        const char* title;
    };
    // left is column * 16 + 4 and top is row * 16. The last pointer is (19, 73), in cell 0x41 but
    // left of its outline at x 20: the cell decides, not the frame.
    const Case cases[] = {
        {{0, 0}, 4, 0, "$00/0"},
        {{255, 255}, 244, 240, "$FF/255"},
        {{-5, 20}, 4, 16, "$10/16"},
        {{0x41 % 16 * 16 + 3, 0x41 / 16 * 16 + 9}, 20, 64, "$41/65"},
    };
    MemoryCanvas plain(kChartWidth, kChartHeight);
    ChartRenderer::draw(plain, CodePage::Cp866, kOffGrid);
    for (const Case& c : cases) {
        MemoryCanvas canvas(kChartWidth, kChartHeight);
        ChartRenderer::draw(canvas, CodePage::Cp866, c.pointer);
        // Equality with the whole border proves two things: nothing outside the outline changed,
        // and no outline pixel was left out, since red differs from the black and white beneath.
        const Pixels changed = difference(plain.image(), canvas.image());
        EXPECT_EQ(changed, border(c.left, c.top)) << c.title;
        for (const auto& [x, y] : changed) {
            EXPECT_EQ(canvas.image().pixel(x, y), kRed);
        }
        EXPECT_EQ(canvas.title(), c.title);
        EXPECT_EQ(canvas.passesEnded, 1);
    }
}

TEST(Draw, NoCellRepaintsWithoutOutlineAndKeepsTheTitle) {
    const PointerPos offGrid[] = {{256, 0}, {263, 255}, {0, 256}, {-16, 5}, {5, -16}};
    for (PointerPos pointer : offGrid) {
        MemoryCanvas canvas(kChartWidth, kChartHeight);
        // This first pass leaves an outline and the title $00/0 on the canvas; the second must
        // wipe the one and leave the other.
        ChartRenderer::draw(canvas, CodePage::Cp1251, {0, 0});
        ChartRenderer::draw(canvas, CodePage::Cp1251, pointer);

        MemoryCanvas fresh(kChartWidth, kChartHeight);
        ChartRenderer::draw(fresh, CodePage::Cp1251, kOffGrid);
        EXPECT_TRUE(difference(canvas.image(), fresh.image()).empty())
            << "the earlier outline must be gone at " << pointer.x << "," << pointer.y;
        EXPECT_EQ(canvas.title(), "$00/0");
        EXPECT_EQ(canvas.passesEnded, 2);
    }
    MemoryCanvas untitled(kChartWidth, kChartHeight);
    ChartRenderer::draw(untitled, CodePage::Cp1251, kOffGrid);
    EXPECT_EQ(untitled.title(), std::nullopt);
}

// A memory canvas that can lose its image, as a canvas whose image is gone would.
class LosableCanvas final : public Canvas {
  public:
    RgbImage* beginPass() override { return lost ? nullptr : memory.beginPass(); }
    void endPass() override { memory.endPass(); }
    void setTitle(std::string_view title) override { memory.setTitle(title); }

    MemoryCanvas memory{kChartWidth, kChartHeight};
    bool lost = false;
};

TEST(Draw, FailedBeginLeavesImageAndTitleAlone) {
    LosableCanvas canvas;
    ChartRenderer::draw(canvas, CodePage::Cp866, {40, 40});
    const RgbImage before = canvas.memory.image();
    canvas.lost = true;
    // Page and pointer both differ from the first draw, so painting or a title update would be
    // noticed. The title still names (40, 40), which is column 2, row 2, code 0x22, and the count
    // of 1 shows that endPass() is not called after a null beginPass().
    ChartRenderer::draw(canvas, CodePage::Koi8r, {0, 0});
    EXPECT_TRUE(difference(before, canvas.memory.image()).empty());
    EXPECT_EQ(canvas.memory.title(), "$22/34");
    EXPECT_EQ(canvas.memory.passesEnded, 1);
}

TEST(Draw, PictographCellIsInkedOnlyOnCp866) {
    const auto inkInCell = [](CodePage page, int code) {
        MemoryCanvas canvas(kChartWidth, kChartHeight);
        ChartRenderer::draw(canvas, page, kOffGrid);
        // Without an outline, black can only come from glyph bits. Code 0x01 is scanned over x 16
        // to 31, y 0 to 15.
        for (int y = code / 16 * 16; y < code / 16 * 16 + 16; ++y) {
            for (int x = code % 16 * 16; x < code % 16 * 16 + 16; ++x) {
                if (canvas.image().pixel(x, y) == kBlack) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(inkInCell(CodePage::Cp866, 0x01));
    EXPECT_FALSE(inkInCell(CodePage::Koi8r, 0x01));
    EXPECT_FALSE(inkInCell(CodePage::Cp1251, 0x01));
}

}  // namespace
}  // namespace glyphgrid
