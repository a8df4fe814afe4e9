/*
 * Pins down where a star appears, how the field is seeded and what a respawn does. The projection
 * tests need no machine: a star's x and y are each multiplied by its depth, divided by 200 and
 * added to the frame's centre, (160, 100), and on_frame judges the result. The tests on
 * MachineTest work on the global star_field, video memory and random generator. They set the
 * random state before the tested code draws, then set it again and repeat draws in the same order
 * to learn what to expect.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "demo/star_field.h"
#include "helpers/machine_fixture.h"

TEST(Project, RoundsHalvesAwayFromZero) {
    struct Case {
        int32_t n, expected;
    };
    // 99 is just below half of 200 and gives 0, 100 is exactly half and gives 1, 299 still gives
    // 1. The large values are the extreme offsets at the greatest depth: 50 * 20665 / 200 =
    // 5166.25 and 49 * 20665 / 200 = 5062.925.
    const Case cases[] = {{0, 0},          {99, 0},           {-99, 0},       {100, 1}, {-100, -1},
                          {199, 1},        {-199, -1},        {299, 1},       {300, 2}, {-300, -2},
                          {1033250, 5166}, {-1033250, -5166}, {1012585, 5063}};
    for (const Case& c : cases) EXPECT_EQ(divide_by_200_rounded(c.n), c.expected) << "n = " << c.n;
}

// Every offset at every depth a step can reach, against plain arithmetic:
// the product over 200, rounded to the nearest, halves away from zero.
TEST(Project, EveryOffsetAtEveryDepthAgreesWithPlainRounding) {
    // Integer division truncates toward zero, so the half is added to the magnitude and the sign
    // put back last: -100 becomes 100 * 2 + 200 = 400, then 1, then -1.
    const auto rounded = [](int32_t n) {
        const int32_t magnitude = (n < 0 ? -n : n) * 2 + 200;  // twice |n| / 200 + 1/2
        const int32_t q = magnitude / 400;
        return n < 0 ? -q : q;
    };
    // Counts every mismatch but describes only the first five, as the loops try over two million
    // pairs.
    int wrong = 0;
    // The last depth, 20665, is the 20000 a star may keep plus the top speed of 665.
    for (int16_t offset = -50; offset <= 49; ++offset)
        for (int32_t d = 200; d <= 20665; ++d) {
            const ScreenPosition p = project(offset, offset, static_cast<int16_t>(d));
            const int32_t expected = rounded(offset * d);
            if ((p.column != expected + CENTRE_COLUMN || p.row != expected + CENTRE_ROW) &&
                wrong++ < 5)
                ADD_FAILURE() << "offset " << offset << ", depth " << d << ": column " << p.column
                              << ", row " << p.row << ", not " << expected + CENTRE_COLUMN << ", "
                              << expected + CENTRE_ROW;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(Project, FrameEdges) {
    struct Case {
        int16_t x, y, d, column, row;
        bool on;
    };
    // Most rows pair the two sides of an edge: -50 * 637 / 200 = -159.25 rounds to -159, column 1,
    // while depth 638 gives -159.5, which rounds to -160, column 0, already off the frame.
    const Case cases[] = {
        {-50, 0, 637, 1, 100, true},
        {-50, 0, 638, 0, 100, false},
        {49, 0, 651, 319, 100, true},
        {49, 0, 652, 320, 100, false},
        {0, 49, 406, 160, 199, true},
        {0, 49, 407, 160, 200, false},
        {-50, -50, 397, 61, 1, true},
        {-50, -50, 398, 60, 0, false},
        {0, 0, 200, 160, 100, true},
        {0, 0, 20665, 160, 100, true},
        // The largest products: 32-bit, no wrap-around.
        {-50, 0, 20665, -5006, 100, false},
        {49, 0, 20665, 5223, 100, false},
        {0, -50, 20665, 160, -5066, false},
        {0, 49, 20665, 160, 5163, false},
    };
    for (const Case& c : cases) {
        const ScreenPosition p = project(c.x, c.y, c.d);
        SCOPED_TRACE(::testing::Message()
                     << "project(" << c.x << ", " << c.y << ", " << c.d << ")");
        EXPECT_EQ(p.column, c.column);
        EXPECT_EQ(p.row, c.row);
        EXPECT_EQ(on_frame(p), c.on);
    }
}

TEST(Project, OnFrameExcludesTopRowAndLeftColumn) {
    struct Case {
        int16_t column, row;
        bool on;
    };
    const Case cases[] = {{1, 1, true},     {319, 199, true},  {0, 100, false},
                          {160, 0, false},  {320, 100, false}, {160, 200, false},
                          {-1, 100, false}, {160, -1, false},  {-32768, -32768, false}};
    for (const Case& c : cases)
        EXPECT_EQ(on_frame({c.column, c.row}), c.on) << c.column << ", " << c.row;
}

// Of the 9,000,000 equally likely triples the seeding can draw, a known
// 3,466,210 start off the frame.
TEST(Project, SeededTriplesOffTheFrame) {
    int off = 0;
    for (int16_t x = -50; x < 50; ++x)
        for (int16_t y = -50; y < 50; ++y)
            for (int16_t z = 200; z < 1100; ++z) off += !on_frame(project(x, y, z));
    EXPECT_EQ(off, 3466210);
}

TEST(Project, FreshRespawnsAlwaysLandOnTheFrame) {
    int16_t min_column = 999, max_column = -999, min_row = 999, max_row = -999;
    for (int16_t x = -50; x < 50; ++x)
        for (int16_t y = -50; y < 50; ++y)
            for (int16_t z = 200; z < 300; ++z) {
                const ScreenPosition p = project(x, y, z);
                ASSERT_TRUE(on_frame(p));
                min_column = std::min(min_column, p.column);
                max_column = std::max(max_column, p.column);
                min_row = std::min(min_row, p.row);
                max_row = std::max(max_row, p.row);
            }
    // The extremes come at depth 299: -50 * 299 / 200 = -74.75 rounds to -75, column 85, and 49 *
    // 299 / 200 = 73.255 to 73, column 233.
    EXPECT_EQ(min_column, 85);
    EXPECT_EQ(max_column, 233);
    EXPECT_EQ(min_row, 25);
    EXPECT_EQ(max_row, 173);
}

TEST_F(MachineTest, SeedingDrawsThreePerStarAndTouchesNoPixel) {
    for (unsigned i = 0; i < pc::VIDEO_MEMORY_BYTES; ++i)
        pc::machine().video_memory[i] = static_cast<uint8_t>(i);
    set_random_state(0);
    seed_star_field();

    // The first star takes the first three numbers of the sequence from 0.
    EXPECT_EQ(star_field.stars[0].x, 0 - 50);
    EXPECT_EQ(star_field.stars[0].y, 3 - 50);
    set_random_state(0);
    // Skips the draws for x and y, so that the next one is the third, which sets z.
    for (int draw = 0; draw < 2; ++draw) random_below(100);
    EXPECT_EQ(star_field.stars[0].z, random_below(900) + 200);

    // Each draw takes the state one step along this formula, modulo 2^32 by unsigned wrap, so an
    // equal end state shows that seeding drew three numbers per star and no more.
    uint32_t expected_state = 0;
    for (int draw = 0; draw < 3 * STAR_COUNT; ++draw)
        expected_state = expected_state * 134775813u + 1u;
    set_random_state(0);
    seed_star_field();
    EXPECT_EQ(random_state(), expected_state);

    for (int i = 0; i < STAR_COUNT; ++i) {
        const Star& s = star_field.stars[i];
        ASSERT_TRUE(s.x >= -50 && s.x <= 49 && s.y >= -50 && s.y <= 49) << "star " << i;
        ASSERT_TRUE(s.z >= 200 && s.z <= 1099) << "star " << i;
        ASSERT_EQ(star_field.speeds[i], 0) << "star " << i;
    }
    for (unsigned i = 0; i < pc::VIDEO_MEMORY_BYTES; ++i)
        ASSERT_EQ(pc::machine().video_memory[i], static_cast<uint8_t>(i)) << "offset " << i;
}

TEST_F(MachineTest, RespawnErasesWhereTheStarStandsAndKeepsItsSpeed) {
    struct Case {
        const char* what;
        Star star;
        int column, row;  // where it stands; column -1 when off the frame
    };
    const Case cases[] = {
        {"on the frame, over a logo pixel", {10, -10, 1000}, 210, 50},
        {"on the frame, over another star's dot", {-50, -50, 397}, 61, 1},
        {"off the frame", {-50, 0, 5000}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With 9 everywhere, a 0 can only come from the respawn's erase.
        std::memset(pc::machine().video_memory, 9, pc::VIDEO_MEMORY_BYTES);
        star_field.stars[7] = c.star;
        star_field.speeds[7] = 600;
        // star_field also keeps a position and a speed factor derived from each star; they must be
        // brought up to date after a star is written directly.
        refresh_star(7);
        set_random_state(42);
        respawn_star(7);

        for (unsigned i = 0; i < pc::VIDEO_MEMORY_BYTES; ++i) {
            const bool erased = c.column >= 0 && i == static_cast<unsigned>(c.row * 320 + c.column);
            ASSERT_EQ(pc::machine().video_memory[i], erased ? 0 : 9) << "offset " << i;
        }
        // Declarators are initialised from left to right, so these draws come in the respawn's
        // order: x, y, z.
        set_random_state(42);
        const int x = random_below(100) - 50, y = random_below(100) - 50,
                  z = random_below(100) + 200;
        EXPECT_EQ(star_field.stars[7].x, x);
        EXPECT_EQ(star_field.stars[7].y, y);
        EXPECT_EQ(star_field.stars[7].z, z);
        EXPECT_EQ(star_field.speeds[7], 600);
    }
}
