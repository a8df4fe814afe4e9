#include <gtest/gtest.h>

#include "front_end/picture_layout.h"

using desktop::Prescale;
using desktop::Rect;

TEST(PictureLayout, FitsAndCentresTheShape) {
    struct Case {
        int width, height;
        bool square;
        Rect expected;
    };
    const Case cases[] = {
        {960, 720, false, {0, 0, 960, 720}},     // exact 4:3
        {1200, 600, false, {200, 0, 800, 600}},  // wide: bars left and right
        {800, 1000, false, {0, 200, 800, 600}},  // tall: bars above and below
        {200, 150, false, {0, 0, 200, 150}},     // narrower than 320
        {250, 400, false, {0, 106, 250, 187}},   // odd sizes round down
        {960, 600, true, {0, 0, 960, 600}},      // square pixels: 8:5
        {960, 720, true, {0, 60, 960, 600}},
        {2560, 1440, false, {320, 0, 1920, 1440}},  // HiDPI output pixels
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop::fit_picture(c.width, c.height, c.square), c.expected)
            << c.width << " x " << c.height << (c.square ? " square" : "");
    }
}

TEST(PictureLayout, FirstWindowSizeIsTheLargestZoomThatFits) {
    struct Case {
        desktop::Size usable, frame;
        bool square;
        desktop::Size expected;
    };
    const Case cases[] = {
        {{1920, 1080}, {}, false, {960, 720}},       // zoom 3 at most
        {{1920, 1080}, {}, true, {960, 600}},        // square pixels: 8:5
        {{1024, 720}, {}, false, {960, 720}},        // just fits
        {{1024, 719}, {}, false, {640, 480}},        // a pixel short
        {{1024, 768}, {16, 49}, false, {640, 480}},  // the borders count
        {{1024, 768}, {16, 48}, false, {960, 720}},
        {{300, 200}, {}, false, {320, 240}},  // nothing fits: zoom 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop::first_window_size(c.square, c.usable, c.frame), c.expected)
            << c.usable.width << " x " << c.usable.height << " less " << c.frame.width << " x "
            << c.frame.height << (c.square ? " square" : "");
    }
}

TEST(PictureLayout, PrescaleReachesTheTargetWithWholePixels) {
    struct Case {
        Rect target;
        Prescale expected;
    };
    const Case cases[] = {
        {{0, 0, 960, 720}, {3, 4}},  // 960 x 800, then shrunk to 720 rows
        {{0, 0, 640, 400}, {2, 2}},  // exact: no smoothing needed
        {{0, 0, 200, 150}, {1, 1}},  // smaller than the picture
        {{0, 0, 1920, 1440}, {6, 8}}, {{0, 0, 100000, 100000}, {16, 16}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop::prescale_for(c.target, {320, 200}), c.expected)
            << c.target.width << " x " << c.target.height;
    }
    // The text screen, twice the graphics' size, needs half the enlargement.
    EXPECT_EQ(desktop::prescale_for({0, 0, 960, 720}, {640, 400}), (Prescale{2, 2}));
    EXPECT_EQ(desktop::prescale_for({0, 0, 400, 300}, {640, 400}), (Prescale{1, 1}));
}
