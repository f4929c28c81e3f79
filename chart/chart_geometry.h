// The chart's size in canvas pixels and the pointer positions given in them: what the chart and
// the toolkit seam both speak.
#pragma once

#include <cstdint>

namespace glyphgrid {

inline constexpr int kChartMargin = 8;  // blank strip left of each glyph
inline constexpr int kCellSize = 16;
inline constexpr int kChartWidth = kChartMargin + 16 * kCellSize;  // 264
inline constexpr int kChartHeight = 16 * kCellSize;                // 256

// A position in canvas pixels: x to the right, y downwards from the top-left corner.
struct PointerPos {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PointerPos&, const PointerPos&) = default;
};

}  // namespace glyphgrid
