#include "chart/chart_renderer.h"

#include <cmath>
#include <cstdio>

namespace glyphgrid {

std::optional<std::uint8_t> ChartRenderer::draw(Canvas& canvas, CodePage page, PointerPos pointer) {
    const std::optional<std::uint8_t> cell = cellAt(pointer.x, pointer.y);
    RgbImage* image = canvas.beginPass();
    if (image == nullptr) {
        return cell;
    }
    DrawingPass pass(*image);
    // Band by band, each the full width with the strip beside the grid, rather than a white fill
    // with each set bit drawn over it: the same pixels, each written once. A band is one chart
    // row: 16 consecutive codes, whose glyphs lie one after the other in the table.
    static_assert(kChartMargin == kGlyphWidth && kCellSize == kGlyphHeight &&
                  kCellSize == 2 * kGlyphWidth);
    const auto table = glyphTable(page);
    for (int r = 0; r < 16; ++r) {
        pass.cellBand(0, kCellSize * r, kChartWidth, table.subspan(std::size_t{256} * r, 256),
                      kBlack, kWhite);
    }
    // The rest of the 264 x 264 white square, which an image of the chart's size does not have.
    pass.rect(0, kChartHeight, kChartWidth, kChartWidth - kChartHeight, kWhite);
    if (cell) {
        const PointerPos corner = outlineCorner(*cell);
        pass.setOutlineMode();
        pass.rect(corner.x, corner.y, kCellSize, kCellSize, kRed);
        canvas.setTitle(titleFor(*cell));
    }
    canvas.endPass();
    return cell;
}

std::optional<std::uint8_t> ChartRenderer::cellAt(std::int32_t x, std::int32_t y) {
    const double c = std::trunc(static_cast<double>(x) / kCellSize);
    const double r = std::trunc(static_cast<double>(y) / kCellSize);
    if (c < 0 || c > 15 || r < 0 || r > 15) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(16 * static_cast<int>(r) + static_cast<int>(c));
}

PointerPos ChartRenderer::outlineCorner(std::uint8_t cell) {
    return {kCellSize * (cell % 16) + kChartMargin / 2, kCellSize * (cell / 16)};
}

std::string ChartRenderer::titleFor(std::uint8_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "$%02X/%u", unsigned{code}, unsigned{code});
    return text;
}

}  // namespace glyphgrid
