#include "chart/icon.h"

#include <algorithm>

#include "chart/chart_renderer.h"
#include "glyphs/glyph_tables.h"

namespace glyphgrid {

namespace {

constexpr std::uint32_t kArgbWhite = 0xFFFFFFFF;
constexpr std::uint32_t kArgbBlack = 0xFF000000;
constexpr std::uint32_t kArgbRed = 0xFFFF0000;
// As in the chart, the outline sits 4 blank pixels off the glyph.
constexpr int kGlyphInset = kChartMargin / 2;

// A square of cells, row by row, each showing one letter, one of them outlined.
struct Design {
    int size;
    std::array<std::uint8_t, 9> codes;  // as many as the square has cells
    std::size_t outlined;               // index into codes
};

// Ж on its own; Ж Я / Ф Щ; three rows of three with Ж in the middle.
constexpr std::array<Design, 3> kDesigns = {{
    {16, {0xC6}, 0},
    {32, {0xC6, 0xDF, 0xD4, 0xD9}, 0},
    {48, {0xDF, 0xD4, 0xDE, 0xC1, 0xC6, 0xC4, 0xD9, 0xDD, 0xCB}, 4},
}};

struct Drawn {
    const Design* design;
    int scale;
};

Drawn drawnFor(int size) {
    if (std::find(kIconSizes.begin(), kIconSizes.end(), size) == kIconSizes.end()) {
        return {nullptr, 0};
    }
    for (const Design& design : kDesigns) {
        if (design.size == size) {
            return {&design, 1};
        }
    }
    // The larger sizes enlarge the scalable icon's design.
    const auto scalable = std::find_if(kDesigns.begin(), kDesigns.end(),
                                       [](const Design& d) { return d.size == kScalableIconSize; });
    return {&*scalable, size / kScalableIconSize};
}

std::uint32_t designPixel(const Design& design, int x, int y) {
    const int columns = design.size / kCellSize;
    const std::size_t cell = static_cast<std::size_t>((y / kCellSize) * columns + x / kCellSize);
    const int cx = x % kCellSize;
    const int cy = y % kCellSize;
    if (cell == design.outlined &&
        (cx == 0 || cy == 0 || cx == kCellSize - 1 || cy == kCellSize - 1)) {
        return kArgbRed;
    }
    const int bit = cx - kGlyphInset;
    if (bit < 0 || bit >= kGlyphWidth) {
        return kArgbWhite;
    }
    const std::uint8_t row = glyphRow(CodePage::Cp1251, design.codes[cell], cy);
    return (row & (0x80 >> bit)) != 0 ? kArgbBlack : kArgbWhite;
}

}  // namespace

bool iconRow(int size, int y, std::span<std::uint32_t> out) {
    const Drawn drawn = drawnFor(size);
    if (drawn.design == nullptr || y < 0 || y >= size || out.size() < std::size_t(size)) {
        return false;
    }
    for (int x = 0; x < size; ++x) {
        out[std::size_t(x)] = designPixel(*drawn.design, x / drawn.scale, y / drawn.scale);
    }
    return true;
}

}  // namespace glyphgrid
