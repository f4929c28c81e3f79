// A 24-bit off-screen image and the drawing pass the chart is painted with.
#pragma once

#include <algorithm>
#include <cstddef>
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

    // From now on, passes keep track of what they change, for a screen that is sent only that:
    // the 8-pixel blocks of each row (pixels 8b to 8b + 7 are block b) whose bytes end up
    // different from what they were at the last takeChanges(), or at this call.
    void trackChanges();
    // Calls visit(y, mask) for each row with changed blocks, top first: bit b % 64 of
    // mask[b / 64] is set for a changed block b. Then starts afresh. A block is reported as
    // changed, without being compared, beyond the first 256 of a pass. Nothing without tracking.
    template <typename Visit>
    void takeChanges(Visit&& visit);

    struct Rect {
        int x, y, width, height;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    // The same changes as rectangles of whole blocks, clipped to the image, top first: in a
    // row, changed blocks less than gap pixels apart make one span, and rows with the same
    // spans one above the other make one rectangle. More than maxRects come back as their
    // bounding box. Empty when nothing changed. The defaults suit a screen update: a cell
    // outline's two sides go as one rectangle rather than two columns.
    std::vector<Rect> takeChangedRects(int gap = 16, std::size_t maxRects = 32);

  private:
    friend class DrawingPass;
    static constexpr int kBlockPixels = 8;
    static constexpr std::size_t kSavedBlocks = 256;
    struct SavedBlock {
        int y;
        int block;
        std::uint8_t bytes[kBlockPixels * 3];
    };

    std::uint64_t& maskWord(int y, int block);
    std::uint8_t* blockBytes(int y, int block);
    // Bytes in the block: fewer in a last block cut by the image's edge.
    std::size_t blockSize(int block) const;
    // Before pixels x0..x1 of row y are overwritten with incoming (3 bytes each), or, if
    // incoming is null, with one colour, given as the bytes of a whole block of it: marks the
    // blocks whose bytes that changes, keeping their old bytes while there is room.
    void noteWrite(int y, int x0, int x1, const std::uint8_t* incoming,
                   const std::uint8_t* pattern);
    // Marks the block, keeping its old bytes while there is room, unless it is marked already.
    void markChanged(int y, int block);
    // Unmarks blocks whose bytes are back to what they were.
    void settleChanges();

    int width_;
    int height_;
    std::vector<std::uint8_t> bytes_;
    bool tracking_ = false;
    int maskWords_ = 0;
    std::vector<std::uint64_t> changes_;  // maskWords_ per row
    std::vector<SavedBlock> saved_;
};

template <typename Visit>
void RgbImage::takeChanges(Visit&& visit) {
    if (!tracking_) {
        return;
    }
    settleChanges();
    const auto words = static_cast<std::size_t>(maskWords_);
    for (int y = 0; y < height_; ++y) {
        const std::span<std::uint64_t> mask(changes_.data() + static_cast<std::size_t>(y) * words,
                                            words);
        bool any = false;
        for (std::uint64_t word : mask) {
            any = any || word != 0;
        }
        if (any) {
            visit(y, std::span<const std::uint64_t>(mask));
            std::fill(mask.begin(), mask.end(), 0);
        }
    }
    saved_.clear();
}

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
    // Notes, for a tracking image, what cellBand() is about to write into row y; x is off a
    // block boundary.
    void noteCellRow(int x, int y, int w, const std::uint8_t* bits, int cells);
    // Writes a cellBand() row in black on white into a tracking image, noting what changes;
    // x must be on a block boundary.
    void trackedBlackOnWhiteRow(int x, int y, int w, const std::uint8_t* bits, int cells);

    RgbImage& image_;
    bool outline_ = false;
};

}  // namespace glyphgrid
