// What a screen showing an image needs after a drawing pass: the parts of the image that differ
// from the frame it was sent last, found by comparing the two.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "chart/rgb_image.h"

namespace glyphgrid {

class Damage {
  public:
    struct Rect {
        int x, y, width, height;
        friend bool operator==(const Rect&, const Rect&) = default;
    };

    // The screen shows image as it is now: a new canvas shows its image before the first pass.
    explicit Damage(const RgbImage& image);

    // The rectangles of image that differ from the frame taken last, top first, in whole 8-pixel
    // blocks of a row (pixels 8b to 8b + 7 are block b), clipped to the image: in a row, changed
    // blocks less than gap pixels apart make one span, and rows with the same spans one above
    // the other make one rectangle. More than maxRects come back as their bounding box. Empty
    // when nothing differs. Image is then the frame taken last. An image of another size than
    // the last frame comes back whole. The defaults suit a screen update: a cell outline's two
    // sides go as one rectangle rather than two columns.
    std::vector<Rect> takeChangedRects(const RgbImage& image, int gap = 16,
                                       std::size_t maxRects = 32);

  private:
    // 8 pixels of a row; the bytes past the end of a row's last block are 0.
    using Block = std::array<std::uint8_t, 24>;

    void takeWhole(const RgbImage& image);
    // The index in distinct_ of a block of these bytes, added if there is none.
    std::uint32_t indexOf(const Block& block);
    // The slot of slots_ that holds these bytes, or the free one where they would go.
    std::size_t slotOf(const Block& block) const;

    int width_ = 0;
    int height_ = 0;
    int blocksPerRow_ = 0;
    // The last frame without a copy of its bytes: which of the distinct blocks each block of it
    // holds, rows top first. The chart is a few hundred distinct blocks, 8 448 in all, so this
    // costs a fifth of a copy (a frame of noise, all of it distinct, up to three times one).
    // Blocks no longer shown are dropped once more of them have piled up than were shown.
    std::vector<std::uint32_t> shown_;
    std::vector<Block> distinct_;
    std::vector<std::uint32_t> slots_;   // distinct_ by the hash of its bytes: index + 1, 0 free
    std::size_t distinctWhenTaken_ = 0;  // how many were shown when the frame was taken whole
};

}  // namespace glyphgrid
