#include "chart/icon.h"

#include <algorithm>

#include "chart/chart_renderer.h"
#include "glyphs/glyph_tables.h"

namespace glyphgrid {

namespace {

constexpr std::uint32_t kArgbWhite = 0xFFFFFFFF;
constexpr std::uint32_t kArgbBlack = 0xFF000000;
constexpr std::uint32_t kArgbRed = 0xFFFF0000;

// A square of cells, row by row, each showing one letter, one of them outlined; the letter
// sits in the middle of its cell, which in the chart (16 px) leaves 4 blank pixels each side.
struct Design {
    int size;
    int cell;                           // the side of each cell
    std::array<std::uint8_t, 9> codes;  // as many as the square has cells
    std::size_t outlined;               // index into codes
};

// Ж on its own, in a chart cell and in the larger cells of 125 % and 150 %; Ж Я / Ф Щ; three
// rows of three with Ж in the middle.
constexpr std::array<Design, 5> kDesigns = {{
    {16, kCellSize, {0xC6}, 0},
    {20, 20, {0xC6}, 0},
    {24, 24, {0xC6}, 0},
    {32, kCellSize, {0xC6, 0xDF, 0xD4, 0xD9}, 0},
    {48, kCellSize, {0xDF, 0xD4, 0xDE, 0xC1, 0xC6, 0xC4, 0xD9, 0xDD, 0xCB}, 4},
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
    const int side = design.cell;
    const int columns = design.size / side;
    const std::size_t cell = static_cast<std::size_t>((y / side) * columns + x / side);
    const int cx = x % side;
    const int cy = y % side;
    if (cell == design.outlined && (cx == 0 || cy == 0 || cx == side - 1 || cy == side - 1)) {
        return kArgbRed;
    }
    const int bit = cx - (side - kGlyphWidth) / 2;
    const int row = cy - (side - kGlyphHeight) / 2;
    if (bit < 0 || bit >= kGlyphWidth || row < 0 || row >= kGlyphHeight) {
        return kArgbWhite;
    }
    const std::uint8_t ink = glyphRow(CodePage::Cp1251, design.codes[cell], row);
    return (ink & (0x80 >> bit)) != 0 ? kArgbBlack : kArgbWhite;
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
