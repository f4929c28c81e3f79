// What a screen showing an image needs after a drawing pass: the parts of the image that differ
// from the frame it was sent last, found by comparing the two.
#pragma once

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
    int width_;
    int height_;
    std::vector<std::uint8_t> shown_;  // the last frame's bytes, laid out as the image's
};

}  // namespace glyphgrid
