#include "chart/rgb_image.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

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

void DrawingPass::fill(int x, int y, int w, int h, Rgb color) {
    // Clip in 64 bits: x + w may not fit in an int.
    const long long left = std::max<long long>(x, 0);
    const long long top = std::max<long long>(y, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + w, image_.width_);
    const long long bottom = std::min<long long>(static_cast<long long>(y) + h, image_.height_);
    if (right <= left || bottom <= top) {
        return;
    }
    const auto r = static_cast<std::uint8_t>(color);
    const auto g = static_cast<std::uint8_t>(color >> 8);
    const auto b = static_cast<std::uint8_t>(color >> 16);
    for (long long row = top; row < bottom; ++row) {
        std::uint8_t* p = image_.bytes_.data() + (row * image_.width_ + left) * 3;
        for (long long col = left; col < right; ++col) {
            *p++ = r;
            *p++ = g;
            *p++ = b;
        }
    }
}

}  // namespace glyphgrid
