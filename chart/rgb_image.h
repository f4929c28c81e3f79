// A 24-bit off-screen image and the drawing pass the chart is painted with.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace glyphgrid {

// A colour packed with red in the low byte, green in the middle and blue in the high byte.
using Rgb = std::uint32_t;
inline constexpr Rgb kWhite = 0xFFFFFF;
inline constexpr Rgb kBlack = 0x000000;
inline constexpr Rgb kRed = 0x0000FF;

// Pixels stored as R, G, B bytes, rows top first with no padding, so a toolkit can show the
// buffer as it is. Created white.
class RgbImage {
  public:
    RgbImage(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // The pixel at (x, y), which must lie inside the image.
    Rgb pixel(int x, int y) const;
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    int bytesPerLine() const { return width_ * 3; }

  private:
    friend class DrawingPass;
    int width_;
    int height_;
    std::vector<std::uint8_t> bytes_;
};

// One drawing pass on an image. It starts in filled mode; rectangles are clipped to the image
// and overwrite the pixels they cover.
class DrawingPass {
  public:
    explicit DrawingPass(RgbImage& image) : image_(image) {}

    // From now on until the pass ends, rect() draws only the one-pixel border.
    void setOutlineMode() { outline_ = true; }
    // Filled: columns x..x+w-1 of rows y..y+h-1. Outline: rows y and y+h-1 over those columns,
    // and columns x and x+w-1 over rows y+1..y+h-2. Nothing is drawn outside the image.
    void rect(int x, int y, int w, int h, Rgb color);
    // The same as a 1 x 1 rect() at (x + b, y) for each set bit b of bits, bit 7 (b = 0)
    // first; clear bits leave their pixel alone.
    void bitRow(int x, int y, std::uint8_t bits, Rgb color);

  private:
    void fill(int x, int y, int w, int h, Rgb color);
    void bitRowClipped(int x, int y, std::uint8_t bits, Rgb color);
    void setPattern(Rgb color);

    RgbImage& image_;
    bool outline_ = false;
    // Eight pixels of patternColor_ (black to begin with), for the fast path of bitRow.
    Rgb patternColor_ = 0;
    std::array<std::uint8_t, 24> pattern_{};
};

namespace detail {
// For each row byte, 0xFF over the three bytes of every pixel whose bit is set.
inline constexpr auto kBitRowMasks = [] {
    std::array<std::array<std::uint8_t, 24>, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int b = 0; b < 8; ++b) {
            if (bits & (0x80 >> b)) {
                masks[bits][3 * b] = masks[bits][3 * b + 1] = masks[bits][3 * b + 2] = 0xFF;
            }
        }
    }
    return masks;
}();
}  // namespace detail

// Inline: the chart calls this 4096 times a repaint, and the call would cost more than the work.
inline void DrawingPass::bitRow(int x, int y, std::uint8_t bits, Rgb color) {
    if (bits == 0) {
        return;
    }
    if (y < 0 || y >= image_.height_ || x < 0 || x > image_.width_ - 8) {
        bitRowClipped(x, y, bits, color);
        return;
    }
    std::uint8_t* p = image_.bytes_.data() + static_cast<std::size_t>(y) * image_.bytesPerLine() +
                      static_cast<std::size_t>(x) * 3;
    const auto& mask = detail::kBitRowMasks[bits];
    if (color == kBlack) {  // ink: clearing is all there is to do
        for (int i = 0; i < 24; i += 8) {
            std::uint64_t dst, m;
            std::memcpy(&dst, p + i, 8);
            std::memcpy(&m, mask.data() + i, 8);
            dst &= ~m;
            std::memcpy(p + i, &dst, 8);
        }
        return;
    }
    if (color != patternColor_) {
        setPattern(color);
    }
    for (int i = 0; i < 24; i += 8) {
        std::uint64_t dst, m, c;
        std::memcpy(&dst, p + i, 8);
        std::memcpy(&m, mask.data() + i, 8);
        std::memcpy(&c, pattern_.data() + i, 8);
        dst = (dst & ~m) | (c & m);
        std::memcpy(p + i, &dst, 8);
    }
}

}  // namespace glyphgrid
