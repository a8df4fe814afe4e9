#include <gtest/gtest.h>

#include "demo/logo.h"
#include "helpers/machine_fixture.h"

namespace {

bool in_logo(int column, int row) {
    return column >= 81 && column <= 221 && row >= 70 && row <= 107;
}

uint8_t background_pattern(unsigned offset) { return static_cast<uint8_t>(offset * 13 + 1); }

}  // namespace

TEST_F(MachineTest, DrawLogoWritesExactlyItsRectangle) {
    for (unsigned i = 0; i < pc::VIDEO_MEMORY_BYTES; ++i)
        pc::machine().video_memory[i] = background_pattern(i);
    draw_logo();
    for (int row = 0; row < 200; ++row)
        for (int column = 0; column < 320; ++column) {
            const unsigned offset = static_cast<unsigned>(row * 320 + column);
            const uint8_t expected =
                in_logo(column, row) ? LOGO_IMAGE.pixels[(row - 70) * LOGO_WIDTH + (column - 81)]
                                     : background_pattern(offset);
            ASSERT_EQ(pc::machine().video_memory[offset], expected)
                << "column " << column << " row " << row;
        }
    for (unsigned i = 64000; i < pc::VIDEO_MEMORY_BYTES; ++i)
        ASSERT_EQ(pc::machine().video_memory[i], background_pattern(i));
}

TEST_F(MachineTest, DrawLogoCornersAndRepairs) {
    draw_logo();
    // Image (0, 0) at column 81, row 70; image (37, 140) at column 221, row 107.
    const uint8_t top_left_shade = 14;  // an outline pixel sits at image (0, 5)
    EXPECT_EQ(pixel(81 + 5, 70), top_left_shade);
    EXPECT_EQ(pixel(81, 70), LOGO_IMAGE.pixels[0]);
    EXPECT_EQ(pixel(221, 107), LOGO_IMAGE.pixels[37 * LOGO_WIDTH + 140]);

    // A hole punched by a star's erase and a star dot on the background both
    // go when the logo is drawn again.
    m.video_memory[70 * 320 + 86] = 0;
    m.video_memory[70 * 320 + 81] = 31;
    draw_logo();
    EXPECT_EQ(pixel(86, 70), top_left_shade);
    EXPECT_EQ(pixel(81, 70), 0);
}

TEST(LogoImage, ShadedLightAtTopDarkAtBottom) {
    // The lettering's first lit row is the lightest shade, the ramp's
    // darkest shades only frame it.
    EXPECT_EQ(LOGO_IMAGE.pixels[1 * LOGO_WIDTH + 6], 1);
    int darkest_fill_seen = 0;
    for (int c = 0; c < LOGO_WIDTH; ++c) {
        const uint8_t v = LOGO_IMAGE.pixels[22 * LOGO_WIDTH + c];
        if (v > 0 && v < 13) darkest_fill_seen = std::max<int>(darkest_fill_seen, v);
    }
    EXPECT_EQ(darkest_fill_seen, 12);
}
