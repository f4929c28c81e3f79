#include "chart/rgb_image.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstddef>
#include <cstring>

namespace glyphgrid {

namespace {

constexpr int kCellPixels = 16;
constexpr std::size_t kCellBytes = kCellPixels * 3;

using Chunk = std::array<std::uint8_t, 32>;

// A cell's row in black on white is 48 bytes: 24 of white, then the glyph's 8 pixels. A band is
// painted a row at a time with 16-byte copies, and these tables keep them on 16-byte boundaries
// whether a row starts on one or halfway to one (rows are 3 * width bytes apart): a cell is
// written as 16 white bytes and one of these 32-byte chunks.
constexpr std::array<Chunk, 256> cellChunks(int whiteBefore) {
    std::array<Chunk, 256> chunks{};
    for (int bits = 0; bits < 256; ++bits) {
        chunks[bits].fill(0xFF);
        for (int b = 0; b < 8; ++b) {
            if (bits & (0x80 >> b)) {
                const int at = whiteBefore + 3 * b;
                chunks[bits][at] = chunks[bits][at + 1] = chunks[bits][at + 2] = 0;
            }
        }
    }
    return chunks;
}
// Bytes 16-47 of a cell's row, for a cell that starts on a boundary.
constexpr auto kAlignedTail = cellChunks(8);
// Bytes 24-47 and the first 8 white bytes of the next cell, for a cell 8 bytes past one.
constexpr auto kShiftedTail = cellChunks(0);
constexpr const std::uint8_t* kWhiteBytes = kAlignedTail[0].data();

// count white bytes from p. The short runs of a row's end in fixed sizes, without a loop, which
// the compiler would make a library call for a few bytes.
void whiteBytes(std::uint8_t* p, std::size_t count) {
    if (count >= 48) {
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

// One row of black-on-white cells from p, 48 bytes for each glyph, then rest white bytes: bits
// holds the glyphs' bytes of this row, 16 apart.
void blackOnWhiteRow(std::uint8_t* p, const std::uint8_t* bits, std::size_t count,
                     std::size_t rest) {
    if (reinterpret_cast<std::uintptr_t>(p) % 16 != 8) {
        std::size_t c = 0;
        // Two cells a turn: the loop's own work is a good part of a cell's.
        for (; c + 2 <= count; c += 2, p += 2 * kCellBytes) {
            std::memcpy(p, kWhiteBytes, 16);
            std::memcpy(p + 16, kAlignedTail[bits[c * 16]].data(), 32);
            std::memcpy(p + kCellBytes, kWhiteBytes, 16);
            std::memcpy(p + kCellBytes + 16, kAlignedTail[bits[c * 16 + 16]].data(), 32);
        }
        if (c < count) {
            std::memcpy(p, kWhiteBytes, 16);
            std::memcpy(p + 16, kAlignedTail[bits[c * 16]].data(), 32);
            p += kCellBytes;
        }
        whiteBytes(p, rest);
        return;
    }
    if (count == 0) {
        whiteBytes(p, rest);
        return;
    }
    std::memcpy(p, kWhiteBytes, 8);
    // Each chunk reaches 8 bytes into the next cell, which begins with white; the last one only
    // where the row goes on in white.
    const std::size_t reaching = rest >= 8 ? count : count - 1;
    std::size_t c = 0;
    for (; c + 2 <= reaching; c += 2, p += 2 * kCellBytes) {
        std::memcpy(p + 8, kWhiteBytes, 16);
        std::memcpy(p + 24, kShiftedTail[bits[c * 16]].data(), 32);
        std::memcpy(p + kCellBytes + 8, kWhiteBytes, 16);
        std::memcpy(p + kCellBytes + 24, kShiftedTail[bits[c * 16 + 16]].data(), 32);
    }
    if (c < reaching) {
        std::memcpy(p + 8, kWhiteBytes, 16);
        std::memcpy(p + 24, kShiftedTail[bits[c * 16]].data(), 32);
        p += kCellBytes;
    }
    if (reaching == count) {
        whiteBytes(p + 8, rest - 8);
        return;
    }
    std::memcpy(p + 8, kWhiteBytes, 16);
    std::memcpy(p + 24, kShiftedTail[bits[(count - 1) * 16]].data(), 24);
    whiteBytes(p + kCellBytes, rest);
}

std::uint64_t word(const std::uint8_t* p) {
    std::uint64_t value;
    std::memcpy(&value, p, 8);
    return value;
}

bool same24(const std::uint8_t* a, const std::uint8_t* b) {
    return ((word(a) ^ word(b)) | (word(a + 8) ^ word(b + 8)) | (word(a + 16) ^ word(b + 16))) == 0;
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

void RgbImage::trackChanges() {
    tracking_ = true;
    maskWords_ = (width_ + 64 * kBlockPixels - 1) / (64 * kBlockPixels);
    changes_.assign(static_cast<std::size_t>(maskWords_) * static_cast<std::size_t>(height_), 0);
    saved_.clear();
    saved_.reserve(kSavedBlocks);
}

std::uint64_t& RgbImage::maskWord(int y, int block) {
    return changes_[static_cast<std::size_t>(y) * static_cast<std::size_t>(maskWords_) +
                    static_cast<std::size_t>(block / 64)];
}

std::uint8_t* RgbImage::blockBytes(int y, int block) {
    return bytes_.data() + static_cast<std::size_t>(y) * bytesPerLine() +
           static_cast<std::size_t>(block) * kBlockPixels * 3;
}

std::size_t RgbImage::blockSize(int block) const {
    return static_cast<std::size_t>(std::min(kBlockPixels, width_ - block * kBlockPixels)) * 3;
}

void RgbImage::markChanged(int y, int block) {
    std::uint64_t& mask = maskWord(y, block);
    const std::uint64_t bit = std::uint64_t{1} << (block % 64);
    if ((mask & bit) != 0) {
        return;
    }
    if (saved_.size() < kSavedBlocks) {
        SavedBlock& saved = saved_.emplace_back();
        saved.y = y;
        saved.block = block;
        std::memcpy(saved.bytes, blockBytes(y, block), blockSize(block));
    }
    mask |= bit;
}

void RgbImage::noteWrite(int y, int x0, int x1, const std::uint8_t* incoming,
                         const std::uint8_t* pattern) {
    const std::uint8_t* row = bytes_.data() + static_cast<std::size_t>(y) * bytesPerLine();
    for (int block = x0 / kBlockPixels; block <= x1 / kBlockPixels; ++block) {
        const int from = std::max(x0, block * kBlockPixels);
        const int to = std::min(x1, block * kBlockPixels + kBlockPixels - 1);
        const std::uint8_t* now = row + static_cast<std::size_t>(from) * 3;
        const std::uint8_t* next =
            incoming != nullptr ? incoming + static_cast<std::size_t>(from - x0) * 3 : pattern;
        const std::size_t count = static_cast<std::size_t>(to - from + 1) * 3;
        const bool differs =
            count == kBlockPixels * 3 ? !same24(now, next) : !std::equal(now, now + count, next);
        if (differs) {
            markChanged(y, block);
        }
    }
}

void RgbImage::settleChanges() {
    for (const SavedBlock& saved : saved_) {
        if (std::memcmp(blockBytes(saved.y, saved.block), saved.bytes, blockSize(saved.block)) ==
            0) {
            maskWord(saved.y, saved.block) &= ~(std::uint64_t{1} << (saved.block % 64));
        }
    }
}

std::vector<RgbImage::Rect> RgbImage::takeChangedRects(int gap, std::size_t maxRects) {
    std::vector<Rect> rects;
    std::vector<Rect> open;  // reaching down to the row above, ordered by x
    std::vector<Rect> spans;
    const auto close = [&] {
        rects.insert(rects.end(), open.begin(), open.end());
        open.clear();
    };
    const int blocks = (width_ + kBlockPixels - 1) / kBlockPixels;
    int above = -1;
    takeChanges([&](int y, std::span<const std::uint64_t> mask) {
        const auto changed = [&](int block) {
            return block < blocks &&
                   (mask[static_cast<std::size_t>(block / 64)] >> (block % 64) & 1) != 0;
        };
        spans.clear();
        for (int block = 0; block < blocks; ++block) {
            if (!changed(block)) {
                continue;
            }
            int last = block;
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
        const bool sameAsAbove =
            y == above + 1 && std::equal(spans.begin(), spans.end(), open.begin(), open.end(),
                                         [](const Rect& a, const Rect& b) {
                                             return a.x == b.x && a.width == b.width;
                                         });
        if (sameAsAbove) {
            for (Rect& rect : open) {
                ++rect.height;
            }
        } else {
            close();
            open = spans;
        }
        above = y;
    });
    close();
    if (rects.size() > maxRects) {
        Rect box = rects.front();
        for (const Rect& rect : rects) {
            const int right = std::max(box.x + box.width, rect.x + rect.width);
            const int bottom = std::max(box.y + box.height, rect.y + rect.height);
            box.x = std::min(box.x, rect.x);
            box.y = std::min(box.y, rect.y);
            box.width = right - box.x;
            box.height = bottom - box.y;
        }
        rects.assign(1, box);
    }
    return rects;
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
        const std::size_t rest = (static_cast<std::size_t>(w) - cells * kCellPixels) * 3;
        std::uint8_t* row = image_.bytes_.data() + static_cast<std::size_t>(y) * stride +
                            static_cast<std::size_t>(x) * 3;
        for (int k = 0; k < kCellPixels; ++k, row += stride) {
            if (!image_.tracking_) {
                blackOnWhiteRow(row, glyphs.data() + k, static_cast<std::size_t>(cells), rest);
            } else if (x % RgbImage::kBlockPixels == 0) {
                trackedBlackOnWhiteRow(x, y + k, w, glyphs.data() + k, static_cast<int>(cells));
            } else {
                noteCellRow(x, y + k, w, glyphs.data() + k, static_cast<int>(cells));
                blackOnWhiteRow(row, glyphs.data() + k, static_cast<std::size_t>(cells), rest);
            }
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

void DrawingPass::trackedBlackOnWhiteRow(int x, int y, int w, const std::uint8_t* bits, int cells) {
    std::uint8_t* p = image_.bytes_.data() + static_cast<std::size_t>(y) * image_.bytesPerLine() +
                      static_cast<std::size_t>(x) * 3;
    const int firstBlock = x / RgbImage::kBlockPixels;
    // Compared and written cell by cell, each line read once; every cell's own bytes only, so
    // no write reaches a cell not yet compared.
    for (int c = 0; c < cells; ++c, p += kCellBytes) {
        const std::uint8_t* tail = kAlignedTail[bits[c * 16]].data();
        const bool leftSame = (word(p) & word(p + 8) & word(p + 16)) == ~std::uint64_t{0};
        const bool rightSame = same24(p + 24, tail + 8);
        if (!leftSame) {
            image_.markChanged(y, firstBlock + 2 * c);
        }
        if (!rightSame) {
            image_.markChanged(y, firstBlock + 2 * c + 1);
        }
        std::memcpy(p, kWhiteBytes, 16);
        std::memcpy(p + 16, tail, 32);
    }
    const int rest = x + cells * kCellPixels;
    if (rest < x + w) {
        image_.noteWrite(y, rest, x + w - 1, nullptr, kWhiteBytes);
    }
    whiteBytes(p, static_cast<std::size_t>(w - cells * kCellPixels) * 3);
}

void DrawingPass::noteCellRow(int x, int y, int w, const std::uint8_t* bits, int cells) {
    for (int c = 0; c < cells; ++c) {
        const int left = x + c * kCellPixels;
        image_.noteWrite(y, left, left + 7, kWhiteBytes, nullptr);
        image_.noteWrite(y, left + 8, left + 15, kShiftedTail[bits[c * 16]].data(), nullptr);
    }
    const int rest = x + cells * kCellPixels;
    if (rest < x + w) {
        image_.noteWrite(y, rest, x + w - 1, nullptr, kWhiteBytes);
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
    if (image_.tracking_) {
        // The colour as the bytes of a block, so that whole blocks compare in words.
        std::uint8_t pattern[RgbImage::kBlockPixels * 3];
        for (int i = 0; i < RgbImage::kBlockPixels; ++i) {
            std::memcpy(pattern + 3 * i, rgb, 3);
        }
        for (long long row = top; row < bottom; ++row) {
            image_.noteWrite(static_cast<int>(row), static_cast<int>(left),
                             static_cast<int>(right - 1), nullptr, pattern);
        }
    }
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
