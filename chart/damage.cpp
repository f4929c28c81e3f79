/*
 * Keeps the last frame as indices into a table of distinct 8-pixel blocks and reports where a new
 * image departs from it. takeWhole() builds that record from scratch; takeChangedRects() compares
 * an image with it row by row, records changed blocks through indexOf() and grows each row's spans
 * into rectangles. Between two runs of takeWhole(), distinct_ only gains entries, so the indices
 * in shown_ and slots_ stay valid.
 */
#include "chart/damage.h"

#include <algorithm>
#include <cstring>

namespace glyphgrid {

namespace {

constexpr int kBlockPixels = 8;
constexpr std::size_t kBlockBytes = kBlockPixels * 3;
// Blocks no longer shown that may pile up before the frame is taken whole again: a few pages'
// worth of glyph rows, so that the chart never needs it.
constexpr std::size_t kStaleBlocks = 1024;

using Bytes = std::array<std::uint8_t, kBlockBytes>;

// Block b of a row of stride bytes, zeros past the row's end.
Bytes blockOf(const std::uint8_t* row, std::size_t stride, int b) {
    // b must be a block of the row, or stride - at would wrap round. A row of 20 pixels has a
    // stride of 60 and its block 2 starts at byte 48, so 12 bytes are copied and 12 stay 0.
    const std::size_t at = static_cast<std::size_t>(b) * kBlockBytes;
    Bytes block{};
    std::memcpy(block.data(), row + at, std::min(stride - at, kBlockBytes));
    return block;
}

// Of a fixed size, which the compiler compares in place: this runs for every block of a pass.
bool sameWholeBlock(const std::uint8_t* p, const Bytes& block) {
    return std::memcmp(p, block.data(), kBlockBytes) == 0;
}

std::size_t hashOf(const Bytes& block) {
    std::uint64_t w[3];
    std::memcpy(w, block.data(), kBlockBytes);
    std::uint64_t h = (w[0] * 0x9E3779B97F4A7C15u) ^ w[1];
    h = (h * 0xC2B2AE3D27D4EB4Fu) ^ w[2];
    h *= 0x165667B19E3779F9u;
    // slotOf() uses only the low bits, while multiplying carries differences upwards, so the high
    // half is folded in.
    return static_cast<std::size_t>(h ^ (h >> 32));
}

// Needs at least one rectangle. The right and bottom edges are worked out before x and y move,
// since the old width and height count from the old corner: {8, 0, 16, 1} and {0, 4, 8, 2} give
// {0, 0, 24, 6}.
Damage::Rect boundingBox(const std::vector<Damage::Rect>& rects) {
    Damage::Rect box = rects.front();
    for (const Damage::Rect& rect : rects) {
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

Damage::Damage(const RgbImage& image) {
    takeWhole(image);
}

void Damage::takeWhole(const RgbImage& image) {
    width_ = image.width();
    height_ = image.height();
    blocksPerRow_ = (width_ + kBlockPixels - 1) / kBlockPixels;
    distinct_.clear();
    // The slot count must be a power of two for the mask in slotOf(); indexOf() only ever doubles
    // it.
    slots_.assign(64, 0);
    shown_.resize(static_cast<std::size_t>(blocksPerRow_) * static_cast<std::size_t>(height_));
    const std::size_t stride = static_cast<std::size_t>(image.bytesPerLine());
    const std::uint8_t* row = image.bytes().data();
    std::uint32_t* shownRow = shown_.data();
    for (int y = 0; y < height_; ++y, row += stride, shownRow += blocksPerRow_) {
        for (int b = 0; b < blocksPerRow_; ++b) {
            shownRow[b] = indexOf(blockOf(row, stride, b));
        }
    }
    distinctWhenTaken_ = distinct_.size();
}

std::size_t Damage::slotOf(const Block& block) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hashOf(block) & mask;
    // Probing ends because indexOf() keeps at least half of the slots free.
    while (slots_[slot] != 0 && distinct_[slots_[slot] - 1] != block) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

std::uint32_t Damage::indexOf(const Block& block) {
    // Grows before the lookup, as the reference taken below would not survive assign(). With 32
    // blocks in 64 slots, 33 * 2 exceeds 64 and the slots become 128; the blocks keep their
    // indices.
    if ((distinct_.size() + 1) * 2 > slots_.size()) {
        slots_.assign(slots_.size() * 2, 0);
        for (std::size_t i = 0; i < distinct_.size(); ++i) {
            slots_[slotOf(distinct_[i])] = static_cast<std::uint32_t>(i + 1);
        }
    }
    std::uint32_t& slot = slots_[slotOf(block)];
    if (slot == 0) {
        distinct_.push_back(block);
        slot = static_cast<std::uint32_t>(distinct_.size());
    }
    return slot - 1;
}

std::vector<Damage::Rect> Damage::takeChangedRects(const RgbImage& image, int gap,
                                                   std::size_t maxRects) {
    // shown_ is laid out for the old size, so its blocks cannot be compared with this image's.
    if (image.width() != width_ || image.height() != height_) {
        takeWhole(image);
        if (width_ == 0 || height_ == 0) {
            return {};
        }
        return {{0, 0, width_, height_}};
    }
    const std::size_t stride = static_cast<std::size_t>(image.bytesPerLine());
    const int blocks = blocksPerRow_;
    // The last block of a row, if the row ends inside it.
    const int wholeBlocks = width_ / kBlockPixels;
    const std::size_t lastSize = stride - static_cast<std::size_t>(wholeBlocks) * kBlockBytes;
    std::vector<Rect> rects;
    std::vector<Rect> open;  // reaching down to the row above, ordered by x
    std::vector<Rect> spans;
    std::vector<std::uint8_t> changed(static_cast<std::size_t>(blocks));
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* row = image.bytes().data() + static_cast<std::size_t>(y) * stride;
        std::uint32_t* shownRow = shown_.data() + static_cast<std::size_t>(y) * blocks;
        bool any = false;
        for (int b = 0; b < wholeBlocks; ++b) {
            const bool differs = !sameWholeBlock(row + static_cast<std::size_t>(b) * kBlockBytes,
                                                 distinct_[shownRow[b]]);
            changed[static_cast<std::size_t>(b)] = differs;
            any = any || differs;
        }
        if (wholeBlocks < blocks) {
            // Bytes after lastSize belong to the next row, or lie past the buffer in the last one.
            const bool differs =
                std::memcmp(row + static_cast<std::size_t>(wholeBlocks) * kBlockBytes,
                            distinct_[shownRow[wholeBlocks]].data(), lastSize) != 0;
            changed[static_cast<std::size_t>(wholeBlocks)] = differs;
            any = any || differs;
        }
        spans.clear();
        if (any) {
            const auto changedAt = [&](int block) {
                return changed[static_cast<std::size_t>(block)] != 0;
            };
            for (int block = 0; block < blocks; ++block) {
                if (!changedAt(block)) {
                    continue;
                }
                int last = block;
                // With a gap of 16, changed blocks 1 and 3 join, as the 8 pixels between them are
                // less than 16; blocks 1 and 4 are 16 apart and stay separate.
                for (int next = block + 1; next < blocks && (next - last - 1) * kBlockPixels < gap;
                     ++next) {
                    if (changedAt(next)) {
                        last = next;
                    }
                }
                const int right = std::min((last + 1) * kBlockPixels, width_);
                spans.push_back({block * kBlockPixels, y, right - block * kBlockPixels, 1});
                block = last;
            }
            for (int b = 0; b < blocks; ++b) {
                if (changedAt(b)) {
                    shownRow[b] = indexOf(blockOf(row, stride, b));
                }
            }
        }
        // An unchanged row has no spans, so it closes whatever is open. The open rectangles grow
        // or close together, which keeps rects ordered from the top.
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
    // Rectangles that reach the bottom row are still open here.
    rects.insert(rects.end(), open.begin(), open.end());
    if (rects.size() > maxRects) {
        rects.assign(1, boundingBox(rects));
    }
    // The image is the last frame now, and taken whole it holds only the blocks it shows.
    if (distinct_.size() > distinctWhenTaken_ + std::max(distinctWhenTaken_, kStaleBlocks)) {
        // Renumbers the blocks, which leaves rects untouched as they hold pixels. A frame taken
        // with 300 distinct blocks gets here above 1324, one with 2000 above 4000.
        takeWhole(image);
    }
    return rects;
}

}  // namespace glyphgrid
