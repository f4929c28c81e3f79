#include "chart/chart_renderer.h"

#include <cmath>
#include <cstdio>

namespace glyphgrid {

void ChartRenderer::draw(Canvas& canvas, CodePage page, PointerPos pointer) {
    RgbImage* image = canvas.beginPass();
    if (image == nullptr) {
        return;
    }
    DrawingPass pass(*image);
    // Taller than the image on purpose: clipping makes it the whole image.
    pass.rect(0, 0, kChartWidth, kChartWidth, kWhite);
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const auto code = static_cast<std::uint8_t>(16 * r + c);
            // One black 1 x 1 rectangle per set bit of each glyph row, masks 0x80 to 0x01.
            pass.bitRows(kCellSize * c + kChartMargin, kCellSize * r, glyphRows(page, code),
                         kBlack);
        }
    }
    if (const auto code = cellAt(pointer.x, pointer.y)) {
        const int c = *code % 16;
        const int r = *code / 16;
        pass.setOutlineMode();
        pass.rect(kCellSize * c + kChartMargin / 2, kCellSize * r, kCellSize, kCellSize, kRed);
        canvas.setTitle(titleFor(*code));
    }
    canvas.endPass();
}

std::optional<std::uint8_t> ChartRenderer::cellAt(std::int32_t x, std::int32_t y) {
    const double c = std::trunc(static_cast<double>(x) / kCellSize);
    const double r = std::trunc(static_cast<double>(y) / kCellSize);
    if (c < 0 || c > 15 || r < 0 || r > 15) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(16 * static_cast<int>(r) + static_cast<int>(c));
}

std::string ChartRenderer::titleFor(std::uint8_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "$%02X/%u", unsigned{code}, unsigned{code});
    return text;
}

}  // namespace glyphgrid
