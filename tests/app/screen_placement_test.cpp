#include "app/screen_placement.h"

#include <gtest/gtest.h>

namespace glyphgrid {
namespace {

TEST(ScreenPlacementTest, CentresRoundingDownAndNeverOffTheTopLeft) {
    const struct {
        ScreenRect area;
        int width;
        int height;
        ScreenPoint origin;
    } cases[] = {
        {{0, 0, 1024, 768}, 264, 256, {380, 256}},
        {{0, 0, 1024, 768}, 267, 279, {378, 244}},   // odd room rounds down
        {{0, 0, 1024, 768}, 1024, 768, {0, 0}},      // no room
        {{0, 0, 200, 150}, 264, 256, {0, 0}},        // larger than the screen
        {{0, 0, 1024, 150}, 264, 256, {380, 0}},     // on one axis only
        {{100, 50, 200, 150}, 264, 256, {100, 50}},  // a screen away from the origin
        {{-800, 20, 800, 600}, 266, 277, {-533, 181}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(centredOrigin(c.area, c.width, c.height), c.origin)
            << c.area.x << "," << c.area.y << " " << c.area.width << "x" << c.area.height << " for "
            << c.width << "x" << c.height;
    }
}

TEST(ScreenPlacementTest, MenuOpensOnePixelUpAndLeftOfTheCursor) {
    EXPECT_EQ(menuOrigin({400, 300}), (ScreenPoint{399, 299}));
    EXPECT_EQ(menuOrigin({0, 0}), (ScreenPoint{-1, -1}));
}

}  // namespace
}  // namespace glyphgrid
