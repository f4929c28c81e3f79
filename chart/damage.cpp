/*
 * Compares each row of an image with a kept copy of the last frame, gathers its changed blocks
 * into spans one row high, and extends those downwards for as long as the rows below repeat them.
 * The copy is updated along the way, so each change is reported once: a caller that drops the
 * result loses it.
 */
#include "chart/damage.h"

#include <algorithm>
#include <cstring>

namespace glyphgrid {

namespace {

constexpr int kBlockPixels = 8;

// rects must not be empty, since front() is read; the one call comes after a size above maxRects.
Damage::Rect boundingBox(const std::vector<Damage::Rect>& rects) {
    Damage::Rect box = rects.front();
    for (const Damage::Rect& rect : rects) {
        // Both far edges are taken before box.x and box.y move, as they are sums with the old
        // origin.
        const int right = std::max(box.x + box.width, rect.x + rect.width);
        const int bottom = std::max(box.y + box.height, rect.y + rect.height);
        box.x = std::min(box.x, rect.x);
        box.y = std::min(box.y, rect.y);
        box.width = right - box.x;
        box.height = bottom - box.y;
    }
    return box;
}

}  // namespace

Damage::Damage(const RgbImage& image)
    : width_(image.width()),
      height_(image.height()),
      shown_(image.bytes().begin(), image.bytes().end()) {}

std::vector<Damage::Rect> Damage::takeChangedRects(const RgbImage& image, int gap,
                                                   std::size_t maxRects) {
    const auto now = image.bytes();
    if (image.width() != width_ || image.height() != height_) {
        width_ = image.width();
        height_ = image.height();
        shown_.assign(now.begin(), now.end());
        if (width_ == 0 || height_ == 0) {
            return {};
        }
        return {{0, 0, width_, height_}};
    }
    const std::size_t stride = static_cast<std::size_t>(image.bytesPerLine());
    const int blocks = (width_ + kBlockPixels - 1) / kBlockPixels;
    std::vector<Rect> rects;
    std::vector<Rect> open;  // reaching down to the row above, ordered by x
    std::vector<Rect> spans;
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* row = now.data() + static_cast<std::size_t>(y) * stride;
        std::uint8_t* shownRow = shown_.data() + static_cast<std::size_t>(y) * stride;
        spans.clear();
        if (std::memcmp(row, shownRow, stride) != 0) {
            const auto changed = [&](int block) {
                // The last block may be short: in a row of 20 pixels, block 2 starts at byte 48
                // and has 12 bytes, not 24.
                const std::size_t at = static_cast<std::size_t>(block) * kBlockPixels * 3;
                const std::size_t size = std::min(stride - at, std::size_t{kBlockPixels * 3});
                return std::memcmp(row + at, shownRow + at, size) != 0;
            };
            for (int block = 0; block < blocks; ++block) {
                if (!changed(block)) {
                    continue;
                }
                int last = block;
                // With a gap of 16, blocks 0 and 2 join across the 8 unchanged pixels between
                // them, while blocks 0 and 3, 16 apart, stay separate.
                for (int next = block + 1; next < blocks && (next - last - 1) * kBlockPixels < gap;
                     ++next) {
                    if (changed(next)) {
                        last = next;
                    }
                }
                const int right = std::min((last + 1) * kBlockPixels, width_);
                spans.push_back({block * kBlockPixels, y, right - block * kBlockPixels, 1});
                block = last;
            }
            // Only now, as changed() compares against the old row.
            std::memcpy(shownRow, row, stride);
        }
        // An unchanged row has no spans, so it closes whatever is open, or matches an empty list
        // and does nothing.
        const bool sameAsAbove = std::equal(
            spans.begin(), spans.end(), open.begin(), open.end(),
            [](const Rect& a, const Rect& b) { return a.x == b.x && a.width == b.width; });
        if (sameAsAbove) {
            for (Rect& rect : open) {
                ++rect.height;
            }
        } else {
            rects.insert(rects.end(), open.begin(), open.end());
            open = spans;
        }
    }
    // Rectangles that reach the bottom row have no later row to close them.
    rects.insert(rects.end(), open.begin(), open.end());
    if (rects.size() > maxRects) {
        rects.assign(1, boundingBox(rects));
    }
    return rects;
}

}  // namespace glyphgrid
