// A 24-bit off-screen image and the drawing pass the chart is painted with.
#pragma once

#include <cstdint>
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
    // Paints a band w pixels wide and 16 high from (x, y) on: paper, with a 16 x 16 cell for
    // each 16 bytes of glyphs side by side from its left edge, as far as the band reaches. A
    // cell's right half is the glyph's 16 rows top first, bit 7 leftmost, ink where a bit is set.
    // The same as a paper rect() of w x 16 and a 1 x 1 ink rect() per set bit inside the band;
    // a partial glyph at the end is ignored.
    void cellBand(int x, int y, int w, std::span<const std::uint8_t> glyphs, Rgb ink, Rgb paper);

  private:
    void fill(int x, int y, int w, int h, Rgb color);

    RgbImage& image_;
    bool outline_ = false;
};

}  // namespace glyphgrid
