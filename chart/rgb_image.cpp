#include "chart/rgb_image.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace glyphgrid {

namespace {

constexpr int kCellPixels = 16;
constexpr std::size_t kCellBytes = kCellPixels * 3;

// A cell's row in black on white is 48 bytes: 24 of white, then the glyph's 8 pixels. It is
// written as 16 white bytes and the rest from this table, by the glyph's byte: two copies whose
// sizes suit the machine's 16-byte moves, which one of 48 from a 12 KB table does not as well.
using CellTail = std::array<std::uint8_t, kCellBytes - 16>;
constexpr std::array<CellTail, 256> blackOnWhiteCellTails() {
    std::array<CellTail, 256> tails{};
    for (int bits = 0; bits < 256; ++bits) {
        tails[bits].fill(0xFF);
        for (int b = 0; b < 8; ++b) {
            if (bits & (0x80 >> b)) {
                const int at = 8 + 3 * b;
                tails[bits][at] = tails[bits][at + 1] = tails[bits][at + 2] = 0;
            }
        }
    }
    return tails;
}
constexpr auto kCellTails = blackOnWhiteCellTails();
constexpr const std::uint8_t* kWhiteBytes = kCellTails[0].data();

// count white bytes from p. The short runs of a row's end in fixed sizes, without a loop, which
// the compiler would make a library call for a few bytes.
void whiteBytes(std::uint8_t* p, std::size_t count) {
    if (count >= kCellBytes) {
        std::memset(p, 0xFF, count);
        return;
    }
    for (std::size_t size : {32, 16, 8, 4, 2, 1}) {
        if (count >= size) {
            std::memcpy(p, kWhiteBytes, size);
            p += size;
            count -= size;
        }
    }
}

// One row of black-on-white cells from p, 48 bytes for each of cells glyphs, then whiteAfter
// white bytes: bits holds the glyphs' bytes of this row, 16 apart.
void blackOnWhiteRow(std::uint8_t* p, const std::uint8_t* bits, std::size_t cells,
                     std::size_t whiteAfter) {
    for (std::size_t c = 0; c < cells; ++c, p += kCellBytes) {
        std::memcpy(p, kWhiteBytes, 16);
        std::memcpy(p + 16, kCellTails[bits[c * 16]].data(), kCellBytes - 16);
    }
    whiteBytes(p, whiteAfter);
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

void DrawingPass::cellBand(int x, int y, int w, std::span<const std::uint8_t> glyphs, Rgb ink,
                           Rgb paper) {
    if (w <= 0) {
        return;
    }
    const long long cells =
        std::min<long long>(static_cast<long long>(glyphs.size()) / 16, w / kCellPixels);
    if (ink == kBlack && paper == kWhite && x >= 0 &&
        static_cast<long long>(x) + w <= image_.width_ && y >= 0 &&
        static_cast<long long>(y) + kCellPixels <= image_.height_) {
        // Every pixel written once, a row at a time, instead of a fill with ink drawn over it.
        const std::size_t stride = static_cast<std::size_t>(image_.bytesPerLine());
        const std::size_t whiteAfter = (static_cast<std::size_t>(w) - cells * kCellPixels) * 3;
        std::uint8_t* row = image_.bytes_.data() + static_cast<std::size_t>(y) * stride +
                            static_cast<std::size_t>(x) * 3;
        for (int k = 0; k < kCellPixels; ++k, row += stride) {
            blackOnWhiteRow(row, glyphs.data() + k, static_cast<std::size_t>(cells), whiteAfter);
        }
        return;
    }
    fill(x, y, w, kCellPixels, paper);
    for (long long c = 0; c < cells; ++c) {
        for (int k = 0; k < kCellPixels; ++k) {
            const unsigned bits = glyphs[static_cast<std::size_t>(c * 16 + k)];
            for (int b = 0; b < 8; ++b) {
                const long long px = x + c * kCellPixels + 8 + b;
                const long long py = static_cast<long long>(y) + k;
                if ((bits & (0x80u >> b)) != 0 && px >= 0 && px < image_.width_ && py >= 0 &&
                    py < image_.height_) {
                    fill(static_cast<int>(px), static_cast<int>(py), 1, 1, ink);
                }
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
    for (std::size_t at = 0; at < span; at += 3) {
        std::memcpy(first + at, rgb, 3);
    }
    // The other rows copy the first, far cheaper than pixel by pixel. A narrow column, such as
    // the strip beside the chart, in words: a library call per row would cost more than the copy.
    for (long long row = top + 1; row < bottom; ++row) {
        std::uint8_t* to = first + (row - top) * stride;
        if (span > 64) {
            std::memcpy(to, first, span);
            continue;
        }
        std::size_t at = 0;
        for (; at + 8 <= span; at += 8) {
            std::memcpy(to + at, first + at, 8);
        }
        for (; at < span; ++at) {
            to[at] = first[at];
        }
    }
}

}  // namespace glyphgrid
