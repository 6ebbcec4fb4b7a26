// Guards where the full-screen preview goes on the screen.
#include <gtest/gtest.h>

#include "camtool/PreviewGeometry.h"

namespace {

struct GeometryCase {
    int displayWidth, displayHeight;
    bool keepAspect;
    int x, y, width, height;
};

TEST(PreviewGeometry, FitsTheDisplayOnA1024By768Screen) {
    const GeometryCase cases[] = {
        {176, 144, true, 43, 0, 938, 768},    // picture alone: full height
        {268, 294, true, 162, 0, 700, 768},   // eight maps around: full height
        {268, 144, true, 0, 109, 1024, 550},  // merged map beside: full width
        {176, 144, false, 0, 0, 1024, 768},  {268, 294, false, 0, 0, 1024, 768},
        {268, 144, false, 0, 0, 1024, 768},
    };
    for (const GeometryCase& c : cases) {
        const ScreenRect r =
            PreviewGeometry(1024, 768, c.displayWidth, c.displayHeight, c.keepAspect);
        EXPECT_EQ(r.x, c.x) << c.displayWidth << "x" << c.displayHeight << " " << c.keepAspect;
        EXPECT_EQ(r.y, c.y) << c.displayWidth << "x" << c.displayHeight << " " << c.keepAspect;
        EXPECT_EQ(r.width, c.width) << c.displayWidth << "x" << c.displayHeight;
        EXPECT_EQ(r.height, c.height) << c.displayWidth << "x" << c.displayHeight;
    }
}

TEST(PreviewGeometry, ExactProportionsFillTheWholeScreenHeight) {
    // e = h * W / w equals H, which is not below H: the height rule applies.
    const ScreenRect r = PreviewGeometry(880, 720, 176, 144, true);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 880);
    EXPECT_EQ(r.height, 720);
}

}  // namespace
