#include "chart/icon.h"

#include <gtest/gtest.h>

#include <vector>

namespace glyphgrid {
namespace {

constexpr std::uint32_t kUntouched = 0x12345678;

TEST(IconRow, RefusesWhatIsNoRowOfAnIconAndWritesNothing) {
    struct Case {
        int size;
        int y;
        std::size_t room;
    };
    for (const Case c :
         {Case{40, 0, 40}, {0, 0, 1}, {512, 0, 512}, {32, -1, 32}, {32, 32, 32}, {32, 0, 31}}) {
        std::vector<std::uint32_t> out(c.room, kUntouched);
        EXPECT_FALSE(iconRow(c.size, c.y, out)) << c.size << " " << c.y << " " << c.room;
        EXPECT_EQ(out, std::vector<std::uint32_t>(c.room, kUntouched));
    }
}

// Crisp at every size: each pixel of the scalable design becomes a whole square of pixels.
TEST(IconRow, LargerSizesEnlargeTheScalableDesign) {
    const auto side = static_cast<std::size_t>(kScalableIconSize);
    std::vector<std::uint32_t> design(side);
    for (const int size : kIconSizes) {
        if (size <= kScalableIconSize || size % kScalableIconSize != 0) {
            continue;
        }
        const int scale = size / kScalableIconSize;
        std::vector<std::uint32_t> row(static_cast<std::size_t>(size));
        for (int y = 0; y < size; ++y) {
            ASSERT_TRUE(iconRow(kScalableIconSize, y / scale, design));
            ASSERT_TRUE(iconRow(size, y, row));
            for (int x = 0; x < size; ++x) {
                ASSERT_EQ(row[std::size_t(x)], design[std::size_t(x / scale)])
                    << size << " px at " << x << "," << y;
            }
        }
    }
}

// The sizes of 125 % and 150 % outline one cell as large as the icon, with the letter of the
// 16 px icon in its middle pixel for pixel: nothing resampled, nothing cut. (The 16 px icon's
// outline covers the letter's top and bottom rows, which are blank.)
TEST(IconRow, TwentyAndTwentyFourCentreTheLetterOfSixteen) {
    constexpr std::uint32_t kRed = 0xFFFF0000;
    constexpr std::uint32_t kWhite = 0xFFFFFFFF;
    std::vector<std::uint32_t> small(16);
    for (const int size : {20, 24}) {
        const int offset = (size - 16) / 2;
        std::vector<std::uint32_t> row(static_cast<std::size_t>(size));
        for (int y = 0; y < size; ++y) {
            ASSERT_TRUE(iconRow(size, y, row));
            const int letterRow = y - offset;
            const bool inked = letterRow > 0 && letterRow < 15;
            if (inked) {
                ASSERT_TRUE(iconRow(16, letterRow, small));
            }
            for (int x = 0; x < size; ++x) {
                std::uint32_t want = kWhite;
                if (x == 0 || y == 0 || x == size - 1 || y == size - 1) {
                    want = kRed;
                } else if (inked && x >= offset + 4 && x < offset + 12) {
                    want = small[std::size_t(x - offset)];  // the letter's 8 columns
                }
                ASSERT_EQ(row[std::size_t(x)], want) << size << " px at " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace glyphgrid
