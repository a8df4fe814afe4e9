// The sixel painter's images, decoded apart from our encoder (libsixel).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "desktop/terminal/painter.h"
#include "helpers/picture_frames.h"
#include "helpers/sixel_decoder.h"
#include "helpers/terminal_model.h"

using desktop::CellGrid;
using picture_test::Frame;
using picture_test::HEIGHT;
using picture_test::paint;
using picture_test::WIDTH;

TEST(TerminalPicture, SixelImageIsTheWindowAtItsFittedSize) {
    struct Case {
        CellGrid grid;
        int width, height;   // of the image
        const char* cursor;  // where it is drawn
    };
    // 80 x 29 cells of 6 x 13 pixels hold 480 x 377, 4:3 in it 480 x 360;
    // 160 x 49 cells of 8 x 16 hold 1280 x 784, 4:3 in it 1045 x 784, on
    // 131 cells from column 15.
    const Case cases[] = {{{80, 30, 6, 13}, 480, 360, "\033[1;1H"},
                          {{160, 50, 8, 16}, 1045, 784, "\033[1;15H"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.grid.columns << " x " << c.grid.rows);
        auto painter = desktop::make_sixel_painter();
        painter->resize(c.grid);
        Frame frame;
        frame.set(100, 60, 15);
        frame.set(319, 199, 4);
        frame.set(0, 0, 2);
        const std::string out = paint(*painter, frame);
        const size_t start = out.find("\033P");
        ASSERT_NE(start, std::string::npos);
        EXPECT_TRUE(out.substr(0, start).ends_with(c.cursor)) << out.substr(0, start);
        const DecodedSixel image = decode_sixel(out.substr(start));
        ASSERT_TRUE(image.ok);
        const int width = image.width, height = image.height, colours = image.colours();
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Sixel colours are percentages: within 2 of the 8-bit level. Each
        // source pixel is looked at in the middle of its block; one the
        // image leaves unpainted shows the screen cleared to black.
        auto expect_colour_at = [&](int x, int y, std::vector<int> expected) {
            const int image_x = (2 * x + 1) * width / (2 * WIDTH);
            const int image_y = (2 * y + 1) * height / (2 * HEIGHT);
            const int index = image.indices[static_cast<size_t>(image_y * width + image_x)];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(index < colours ? image.palette[static_cast<size_t>(index * 3 + k)] : 0,
                            expected[k], 2)
                    << x << ", " << y;
        };
        expect_colour_at(100, 60, {255, 255, 255});
        expect_colour_at(319, 199, {170, 0, 0});
        expect_colour_at(0, 0, {0, 170, 0});
        expect_colour_at(50, 50, {0, 0, 0});
        expect_colour_at(101, 60, {0, 0, 0});
        EXPECT_LE(colours, 4) << "only the colours in use";
        EXPECT_EQ(paint(*painter, frame), "");
    }
}

// The next frame covers the one shown whole, black its background: a star
// that moved is gone from where it was, a palette change shows, and a new
// size clears the screen before the image.
TEST(TerminalPicture, SixelFramePutsOutWhatMoved) {
    const CellGrid grid{80, 30, 6, 13};  // 480 x 360 from the top left
    auto painter = desktop::make_sixel_painter();
    painter->resize(grid);
    Frame frame;
    frame.set(100, 60, 15);
    ASSERT_TRUE(paint(*painter, frame).starts_with("\033[0;40m\033[2J"));
    frame.set(100, 60, 0);
    frame.set(120, 80, 15);

    // Per image, the colour each source pixel shows in the middle of its
    // block, or nothing where the image leaves it to its black background.
    auto decode = [](const std::string& out) {
        const DecodedSixel image = decode_sixel(out.substr(out.find("\033P")));
        EXPECT_TRUE(image.ok);
        std::map<std::pair<int, int>, std::vector<int>> shown;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                const int image_x = (2 * x + 1) * image.width / (2 * WIDTH);
                const int image_y = (2 * y + 1) * image.height / (2 * HEIGHT);
                const size_t index =
                    image.indices[static_cast<size_t>(image_y * image.width + image_x)];
                if (static_cast<int>(index) >= image.colours()) continue;
                shown[{x, y}] = {image.palette[3 * index], image.palette[3 * index + 1],
                                 image.palette[3 * index + 2]};
            }
        return shown;
    };
    const std::string moved = paint(*painter, frame);
    EXPECT_FALSE(moved.starts_with("\033[0;40m")) << "drawn over, not cleared";
    EXPECT_NE(moved.find("\033P0;0;0q"), std::string::npos) << "an opaque image";
    auto shown = decode(moved);
    EXPECT_EQ(shown.size(), 1u) << "the star where it is, the rest background";
    EXPECT_EQ(shown.count(std::pair(100, 60)), 0u);
    EXPECT_EQ(shown[std::pair(120, 80)], (std::vector<int>{255, 255, 255}));

    frame.dac[0] = {0, 0, 42};
    shown = decode(paint(*painter, frame));
    EXPECT_EQ(shown.size(), static_cast<size_t>(WIDTH * HEIGHT)) << "black turned blue";
    EXPECT_NEAR(shown[std::pair(100, 60)][2], 170, 2);
    frame.dac[0] = {0, 0, 0};
    shown = decode(paint(*painter, frame));
    EXPECT_EQ(shown.size(), 1u) << "blue turned black, the background";

    painter->resize(grid);
    const std::string again = paint(*painter, frame);
    EXPECT_TRUE(again.starts_with("\033[0;40m\033[2J"));
    EXPECT_EQ(decode(again).size(), 1u) << "on a cleared screen only the star";
}
