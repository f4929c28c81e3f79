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
         {Case{24, 0, 24}, {0, 0, 1}, {512, 0, 512}, {32, -1, 32}, {32, 32, 32}, {32, 0, 31}}) {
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

}  // namespace
}  // namespace glyphgrid
