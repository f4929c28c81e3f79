#include "chart/rgb_image.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace glyphgrid {

RgbImage::RgbImage(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      bytes_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3, 0xFF) {}

Rgb RgbImage::pixel(int x, int y) const {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    const std::size_t at = (static_cast<std::size_t>(y) * width_ + x) * 3;
    return Rgb{bytes_[at]} | Rgb{bytes_[at + 1]} << 8 | Rgb{bytes_[at + 2]} << 16;
}

void DrawingPass::rect(int x, int y, int w, int h, Rgb color) {
    if (!outline_) {
        fill(x, y, w, h, color);
        return;
    }
    if (w <= 0 || h <= 0) {
        return;
    }
    fill(x, y, w, 1, color);
    fill(x, y + h - 1, w, 1, color);
    fill(x, y + 1, 1, h - 2, color);
    fill(x + w - 1, y + 1, 1, h - 2, color);
}

void DrawingPass::bitRowClipped(int x, int y, std::uint8_t bits, Rgb color) {
    if (y < 0 || y >= image_.height_) {
        return;
    }
    const auto r = static_cast<std::uint8_t>(color);
    const auto g = static_cast<std::uint8_t>(color >> 8);
    const auto b = static_cast<std::uint8_t>(color >> 16);
    std::uint8_t* row = image_.bytes_.data() + static_cast<std::size_t>(y) * image_.bytesPerLine();
    for (unsigned rest = bits; rest != 0; rest &= rest - 1) {
        // Lowest set bit first; bit 7 is the leftmost pixel.
        const long long px = static_cast<long long>(x) + 7 - std::countr_zero(rest);
        if (px >= 0 && px < image_.width_) {
            std::uint8_t* p = row + px * 3;
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

void DrawingPass::setPattern(Rgb color) {
    patternColor_ = color;
    for (std::size_t i = 0; i < pattern_.size(); i += 3) {
        pattern_[i] = static_cast<std::uint8_t>(color);
        pattern_[i + 1] = static_cast<std::uint8_t>(color >> 8);
        pattern_[i + 2] = static_cast<std::uint8_t>(color >> 16);
    }
}

void DrawingPass::fill(int x, int y, int w, int h, Rgb color) {
    // Clip in 64 bits: x + w may not fit in an int.
    const long long left = std::max<long long>(x, 0);
    const long long top = std::max<long long>(y, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + w, image_.width_);
    const long long bottom = std::min<long long>(static_cast<long long>(y) + h, image_.height_);
    if (right <= left || bottom <= top) {
        return;
    }
    const std::size_t stride = static_cast<std::size_t>(image_.bytesPerLine());
    const std::size_t span = static_cast<std::size_t>(right - left) * 3;
    std::uint8_t* first = image_.bytes_.data() + top * stride + left * 3;
    const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(color),
                                 static_cast<std::uint8_t>(color >> 8),
                                 static_cast<std::uint8_t>(color >> 16)};
    for (std::size_t i = 0; i < span; ++i) {
        first[i] = rgb[i % 3];
    }
    // The other rows copy the first, which is far cheaper than pixel by pixel.
    for (long long row = top + 1; row < bottom; ++row) {
        std::memcpy(first + (row - top) * stride, first, span);
    }
}

}  // namespace glyphgrid
