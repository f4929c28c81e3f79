/*
 * Checks the rectangles Damage reports against a plain byte comparison of the image before and
 * after drawing. A Damage starts from one image, DrawingPass objects then change that image, and
 * takeChangedRects() returns what differs from the frame taken last. Taking also makes the current
 * frame the new reference, so a second take with no drawing between must be empty, and the tests
 * check that as well. The first two tests work block by block with joining switched off; the later
 * ones fix the exact rectangles after joining, and a change of size.
 */
#include "chart/damage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "chart/rgb_image.h"

namespace glyphgrid {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in Rect's own namespace;
// inside the unnamed namespace below it would not be found. A failure then shows a rectangle as
// (0,25 24x1).
void PrintTo(const Damage::Rect& r, std::ostream* out) {
    *out << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
}
}  // namespace glyphgrid

namespace glyphgrid {
namespace {

using Blocks = std::set<std::pair<int, int>>;  // (row, 8-pixel block)

// What takeChangedRects() reports, block by block: with no gap to join over, every rectangle is
// one block wide.
Blocks reportedBlocks(Damage& damage, const RgbImage& image) {
    Blocks out;
    // The gap of 0 keeps neighbouring blocks separate and the huge limit keeps the list from being
    // replaced by its bounds, which would hide an inexact report.
    for (const Damage::Rect& r :
         damage.takeChangedRects(image, 0, std::numeric_limits<std::size_t>::max())) {
        // An aligned x makes the division by 8 below exact. The width may be under 8, since the
        // last block of a row can be cut by the image's edge.
        EXPECT_EQ(r.x % 8, 0);
        EXPECT_LE(r.width, 8);
        // A rectangle may cover several equal rows; it is unrolled to one entry per row, so 8x16
        // gives 16 entries.
        for (int y = r.y; y < r.y + r.height; ++y) {
            out.insert({y, r.x / 8});
        }
    }
    return out;
}

// Blocks whose bytes differ between before and the image now.
Blocks differingBlocks(const std::vector<std::uint8_t>& before, const RgbImage& image) {
    Blocks out;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Three bytes per pixel and no padding between rows: in an image 100 wide, pixel (10,
            // 5) starts at byte 1530 and counts for block {5, 1}. The set merges several differing
            // pixels of one block. The old bytes must come from an image of the same size.
            const std::size_t at = (static_cast<std::size_t>(y) * image.width() + x) * 3;
            if (!std::equal(before.begin() + at, before.begin() + at + 3,
                            image.bytes().begin() + at)) {
                out.insert({y, x / 8});
            }
        }
    }
    return out;
}

TEST(Damage, ReportsTheBlocksThatDifferFromTheLastFrame) {
    // Seven cells of 16 bytes each. The multiplier is odd, so the 112 values, taken modulo 256,
    // are all different and no two cells look alike.
    std::vector<std::uint8_t> glyphs(16 * 7);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        glyphs[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    const auto band = [&](int x, Rgb ink) {
        // The position and the ink are copied because the returned function outlives this call;
        // the glyphs are held by reference and must outlive the table of passes.
        return [=, &glyphs](DrawingPass& pass) { pass.cellBand(x, 8, 100, glyphs, ink, kWhite); };
    };
    const auto outlined = [&](int left) {
        return [=, &glyphs](DrawingPass& pass) {
            // Drawing the band again wipes the outline of an earlier pass, so a moved outline
            // changes both its old and its new place, and an unmoved one nets out to nothing.
            pass.cellBand(0, 8, 100, glyphs, kBlack, kWhite);
            pass.setOutlineMode();
            pass.rect(left, 8, 16, 16, kRed);
        };
    };
    struct Pass {
        const char* name;
        std::function<void(DrawingPass&)> draw;
        bool unchanged;  // nothing may be reported
    };
    // 100 pixels wide: the last block has 4. Passes that draw what is there already, or draw
    // over something and then put it back, report nothing.
    const Pass passes[] = {
        {"small fill", [](DrawingPass& p) { p.rect(10, 5, 3, 2, kRed); }, false},
        {"same fill", [](DrawingPass& p) { p.rect(10, 5, 3, 2, kRed); }, true},
        {"band", band(0, kBlack), false},
        {"same band", band(0, kBlack), true},
        {"band and outline", outlined(20), false},
        {"band and the same outline", outlined(20), true},
        {"outline moved", outlined(36), false},
        {"outline gone", band(0, kBlack), false},
        {"band off the blocks", band(3, kBlack), false},
        {"band in red", band(0, kRed), false},
        {"last pixel", [](DrawingPass& p) { p.rect(99, 39, 1, 1, kBlack); }, false},
        {"ink where a band ends in white", [](DrawingPass& p) { p.rect(85, 10, 15, 3, kRed); },
         false},
        {"everything changed and put back",
         [&](DrawingPass& p) {
             // After the wipe, this repeats what the earlier passes have left visible, in their
             // order: the fill, the latest band, the corner pixel and the ink over the band's
             // white end. A pass added above that leaves new marks must be repeated here too.
             p.rect(0, 0, 100, 40, kBlack);
             p.rect(0, 0, 100, 40, kWhite);
             p.rect(10, 5, 3, 2, kRed);
             p.cellBand(0, 8, 100, glyphs, kRed, kWhite);
             p.rect(99, 39, 1, 1, kBlack);
             p.rect(85, 10, 15, 3, kRed);
         },
         true},
        {"five cells and white up to the edge",
         [&](DrawingPass& p) {
             p.cellBand(0, 8, 100, std::span(glyphs).first(5 * 16), kBlack, kWhite);
         },
         false},
    };
    // One image and one Damage serve the whole table, so each entry starts from the picture the
    // previous one left, and reordering entries can change which of them are unchanged.
    RgbImage image(100, 40);
    Damage damage(image);
    for (const Pass& pass : passes) {
        const std::vector<std::uint8_t> before(image.bytes().begin(), image.bytes().end());
        DrawingPass drawing(image);
        pass.draw(drawing);
        const Blocks changed = differingBlocks(before, image);
        EXPECT_EQ(reportedBlocks(damage, image), changed) << pass.name;
        // Without this, a pass that drew nothing by mistake would still succeed, as both sets
        // would be empty.
        EXPECT_EQ(changed.empty(), pass.unchanged) << pass.name;
        EXPECT_TRUE(reportedBlocks(damage, image).empty()) << pass.name << ": reported twice";
    }

    // Passes not taken in between add up against the frame taken last.
    const std::vector<std::uint8_t> before(image.bytes().begin(), image.bytes().end());
    DrawingPass(image).rect(0, 0, 1, 1, kRed);
    DrawingPass(image).rect(50, 30, 1, 1, kRed);
    // Pixel (50, 30) lies in block 50 / 8 = 6.
    EXPECT_EQ(reportedBlocks(damage, image), (Blocks{{0, 0}, {30, 6}}));
}

// Noise holds far more distinct blocks than the chart, so the ones no longer shown are dropped
// several times on the way. Noise put back pixel by pixel in the same pass is no change; an
// older frame put back is compared as any other.
TEST(Damage, StaysExactOverManyDistinctBlocks) {
    RgbImage image(100, 40);
    Damage damage(image);
    std::uint32_t seed = 7;
    const auto random = [&seed](std::uint32_t below) {
        // Unsigned arithmetic wraps, so the fixed seed gives a repeatable sequence. The low 8
        // bits, the least random in such a generator, are dropped; the 24 left just cover the
        // largest range asked for, 0x1000000.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % below);
    };
    const auto noise = [&](DrawingPass& drawing) {
        // Rows 30 to 34 are left alone.
        for (int i = 0; i < 800; ++i) {
            const int y = random(35);
            // Of the 35 values of y, 0 to 29 stay and 30 to 34 become 35 to 39.
            drawing.rect(random(100), y < 30 ? y : y + 5, 1 + random(3), 1,
                         static_cast<Rgb>(random(0x1000000)));
        }
    };
    const auto putBack = [](DrawingPass& drawing, const std::vector<std::uint8_t>& frame) {
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 100; ++x) {
                const std::uint8_t* p = frame.data() + (y * 100 + x) * 3;
                // The first byte goes to the lowest bits of Rgb: bytes 1, 2, 3 become 0x030201.
                drawing.rect(x, y, 1, 1, Rgb{p[0]} | Rgb{p[1]} << 8 | Rgb{p[2]} << 16);
            }
        }
    };
    std::vector<std::uint8_t> fourth;
    for (int pass = 0; pass < 14; ++pass) {
        const std::vector<std::uint8_t> before(image.bytes().begin(), image.bytes().end());
        DrawingPass drawing(image);
        noise(drawing);
        if (pass == 9) {
            putBack(drawing, before);
        } else if (pass == 12) {
            putBack(drawing, fourth);
        }
        if (pass == 4) {
            // The image as passes 0 to 3 left it, kept until pass 12 draws it again.
            fourth = before;
        }
        const Blocks changed = differingBlocks(before, image);
        EXPECT_EQ(reportedBlocks(damage, image), changed) << pass;
        EXPECT_EQ(changed.empty(), pass == 9) << pass;
        EXPECT_TRUE(reportedBlocks(damage, image).empty()) << pass << ": reported twice";
    }
}

TEST(Damage, ChangedRectsJoinNearSpansAndEqualRows) {
    using Rect = Damage::Rect;
    struct Case {
        const char* name;
        std::function<void(DrawingPass&)> draw;
        std::size_t maxRects;
        std::vector<Rect> expected;
    };
    const Case cases[] = {
        {"outline: blocks 0-2, 16 rows",
         [](DrawingPass& p) {
             // The sides at x 4 and 19 touch blocks 0 and 2; the untouched block between is joined
             // over, so all 16 rows are equal and merge.
             p.setOutlineMode();
             p.rect(4, 0, 16, 16, kRed);
         },
         32,
         {{0, 0, 24, 16}}},
        {"apart in one row",
         [](DrawingPass& p) {
             p.rect(0, 20, 1, 1, kRed);
             p.rect(40, 20, 1, 1, kRed);
         },
         32,
         {{0, 20, 8, 1}, {40, 20, 8, 1}}},
        {"one block between",
         [](DrawingPass& p) {
             // Blocks 0 and 2 leave a gap of 8 pixels, within the 16 allowed; blocks 0 and 5 in
             // the case above leave 32.
             p.rect(0, 25, 1, 1, kRed);
             p.rect(17, 25, 1, 1, kRed);
         },
         32,
         {{0, 25, 24, 1}}},
        {"different rows stay apart",
         [](DrawingPass& p) {
             p.rect(0, 2, 1, 1, kRed);
             // Nine pixels reach into block 1, so this row is 16 wide and cannot merge with the
             // one above.
             p.rect(0, 3, 9, 1, kRed);
         },
         32,
         {{0, 2, 8, 1}, {0, 3, 16, 1}}},
        {"equal rows apart stay apart",
         [](DrawingPass& p) {
             p.rect(0, 2, 1, 1, kRed);
             p.rect(0, 4, 1, 1, kRed);
         },
         32,
         {{0, 2, 8, 1}, {0, 4, 8, 1}}},
        {"too many: the bounds",
         [](DrawingPass& p) {
             p.rect(0, 20, 1, 1, kRed);
             // Two rectangles exceed the limit of 1, so one covering blocks 0 to 5 over both rows
             // replaces them.
             p.rect(40, 21, 1, 1, kRed);
         },
         1,
         {{0, 20, 48, 2}}},
        {"last block cut by the edge",
         [](DrawingPass& p) { p.rect(59, 31, 1, 1, kRed); },
         32,
         {{56, 31, 4, 1}}},
        {"nothing", [](DrawingPass& p) { p.rect(0, 0, 60, 32, kWhite); }, 32, {}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh white image, so its expected list does not depend on the others.
        RgbImage image(60, 32);
        Damage damage(image);
        DrawingPass pass(image);
        c.draw(pass);
        EXPECT_EQ(damage.takeChangedRects(image, 16, c.maxRects), c.expected) << c.name;
        EXPECT_TRUE(damage.takeChangedRects(image, 16, c.maxRects).empty()) << c.name;
    }
}

TEST(Damage, AnImageOfAnotherSizeComesBackWhole) {
    const RgbImage small(10, 6);
    Damage damage(small);
    const RgbImage large(20, 7);
    // Both images are blank, so it is the size alone that makes the whole image count as changed.
    EXPECT_EQ(damage.takeChangedRects(large), (std::vector<Damage::Rect>{{0, 0, 20, 7}}));
    EXPECT_TRUE(damage.takeChangedRects(large).empty());
    // The size differs again, but an image without pixels has no rectangle to report.
    EXPECT_TRUE(damage.takeChangedRects(RgbImage(0, 5)).empty());
}

}  // namespace
}  // namespace glyphgrid
