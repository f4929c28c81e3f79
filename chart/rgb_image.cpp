#include "chart/rgb_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace glyphgrid {

namespace {

// A glyph row is eight pixels, 24 bytes; masks and the fast path work on 32 (four 64-bit
// words, which compilers turn into vector code), whose last 8 bytes the mask leaves alone.
constexpr int kMaskBytes = 32;
constexpr int kSlackPixels = 3;  // the 8 extra bytes reach into the next 3 pixels

// For each row byte, 0x00 over the three bytes of every pixel whose bit is set and 0xFF over
// the bytes to keep: AND-ing paints the set pixels black.
constexpr auto kBitRowKeep = [] {
    std::array<std::array<std::uint8_t, kMaskBytes>, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        masks[bits].fill(0xFF);
        for (int b = 0; b < 8; ++b) {
            if (bits & (0x80 >> b)) {
                masks[bits][3 * b] = masks[bits][3 * b + 1] = masks[bits][3 * b + 2] = 0;
            }
        }
    }
    return masks;
}();

void clearMasked(std::uint8_t* p, const std::array<std::uint8_t, kMaskBytes>& keep) {
    for (int at = 0; at < kMaskBytes; at += 8) {
        std::uint64_t pixels;
        std::uint64_t kept;
        std::memcpy(&pixels, p + at, 8);
        std::memcpy(&kept, keep.data() + at, 8);
        pixels &= kept;
        std::memcpy(p + at, &pixels, 8);
    }
}

}  // namespace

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

void DrawingPass::bitRows(int x, int y, std::span<const std::uint8_t> rows, Rgb color) {
    const auto count = static_cast<long long>(rows.size());
    const std::size_t stride = static_cast<std::size_t>(image_.bytesPerLine());
    // Black ink well inside the image is all the chart ever draws: clear the masked bytes a row
    // at a time instead of setting pixels one by one.
    if (color == kBlack && x >= 0 && x + 8 + kSlackPixels <= image_.width_ && y >= 0 &&
        y + count <= image_.height_) {
        std::uint8_t* p = image_.bytes_.data() + static_cast<std::size_t>(y) * stride +
                          static_cast<std::size_t>(x) * 3;
        for (std::uint8_t bits : rows) {
            if (bits != 0) {
                clearMasked(p, kBitRowKeep[bits]);
            }
            p += stride;
        }
        return;
    }
    bitRowsClipped(x, y, rows, color);
}

void DrawingPass::bitRowsClipped(int x, int y, std::span<const std::uint8_t> rows, Rgb color) {
    const auto count = static_cast<long long>(rows.size());
    for (long long k = 0; k < count; ++k) {
        const long long py = static_cast<long long>(y) + k;
        for (unsigned rest = rows[static_cast<std::size_t>(k)]; rest != 0; rest &= rest - 1) {
            // Lowest set bit first; bit 7 is the leftmost pixel.
            const long long px = static_cast<long long>(x) + 7 - std::countr_zero(rest);
            if (px >= 0 && px < image_.width_ && py >= 0 && py < image_.height_) {
                fill(static_cast<int>(px), static_cast<int>(py), 1, 1, color);
            }
        }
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
    if (rgb[0] == rgb[1] && rgb[1] == rgb[2] && span == stride) {
        // Whole rows of a grey: one memset over the block.
        std::memset(first, rgb[0], span * static_cast<std::size_t>(bottom - top));
        return;
    }
    for (std::size_t i = 0; i < span; ++i) {
        first[i] = rgb[i % 3];
    }
    // The other rows copy the first, far cheaper than pixel by pixel.
    for (long long row = top + 1; row < bottom; ++row) {
        std::memcpy(first + (row - top) * stride, first, span);
    }
}

}  // namespace glyphgrid
