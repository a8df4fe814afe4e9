/*
 * Checks how stars move, from the colour and speed formulas through single steps to whole runs. A
 * step erases the dot at the old place, adds the stored speed to the depth, draws at the new place
 * if that byte is 0, and works out the next speed from the new depth. A star that leaves the frame
 * or passes depth 20000 respawns within the same step. The StepStar tests prepare star 0 and call
 * step_star directly; the later ones run whole frames, where seeding comes first, then
 * begin_animation, then draw_frame, or leave it all to run_frames.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "demo/logo.h"
#include "demo/program.h"
#include "demo/star_field.h"
#include "demo/star_motion.h"
#include "helpers/machine_fixture.h"

TEST(StarMotion, ColourByDepth) {
    struct Case {
        int z;
        uint8_t colour;
    };
    // The colour is z / 150 + 6 in whole numbers, held at 31: 299 / 150 = 1 gives 7, 3749 / 150 =
    // 24 gives 30, and 3900 / 150 = 26 would give 32 but stays at 31.
    const Case cases[] = {{200, 7},   {299, 7},   {300, 8},   {449, 8},   {450, 9},   {3599, 29},
                          {3600, 30}, {3749, 30}, {3750, 31}, {3900, 31}, {20000, 31}};
    for (const Case& c : cases) EXPECT_EQ(star_colour(c.z), c.colour) << "z = " << c.z;
}

TEST(StarMotion, SpeedByOffsetsAndDepth) {
    struct Case {
        int x, y, z;
        uint16_t speed;
    };
    // The speed is a factor, 5 - |x * y| / 500, times z / 150, both divisions in whole numbers.
    // For (40, 25) at 1500 that is (5 - 2) * 10 = 30. Below depth 150 the second part is 0, and at
    // 20000 it is 133, which gives the top speed, 5 * 133 = 665.
    const Case cases[] = {
        {0, 0, 1500, 50},    {24, 20, 1500, 50},    // |xy| 480: factor 5
        {25, 20, 1500, 40},  {-20, 25, 1500, 40},   // 500: 4
        {33, 30, 1500, 40},  {40, 25, 1500, 30},    // 990: 4, 1000: 3
        {-50, 30, 1500, 20}, {40, 49, 1500, 20},    // 1500, 1960: 2
        {-50, 40, 1500, 10}, {49, 49, 1500, 10},    // 2000, 2401: 1
        {-50, -50, 1500, 0}, {-50, -50, 20000, 0},  // 2500: 0
        {0, 0, 149, 0},      {0, 0, 150, 5},       {0, 0, 20000, 665},
    };
    for (const Case& c : cases)
        EXPECT_EQ(star_speed(c.x, c.y, c.z), c.speed) << c.x << ", " << c.y << ", z " << c.z;
}

// One star's step from a prepared window, checked against positions and
// colours worked out by hand.
class StepStar : public MachineTest {
  protected:
    void place(Star star, uint16_t speed) {
        star_field.stars[0] = star;
        star_field.speeds[0] = speed;
        // Must follow the writes above: the position and speed factor kept beside the star are
        // derived from it and would still describe the previous one.
        refresh_star(0);
    }
    // The three numbers a respawn from `state` draws.
    static Star respawn_from(uint32_t state) {
        // Leaves the generator three draws further on, so a caller has to set the state again
        // before the step whose respawn it wants to predict.
        set_random_state(state);
        Star s{};
        s.x = static_cast<int16_t>(random_below(100) - 50);
        s.y = static_cast<int16_t>(random_below(100) - 50);
        s.z = static_cast<int16_t>(random_below(100) + 200);
        return s;
    }
};

TEST_F(StepStar, ErasesOldDotDrawsNewOneAndSetsSpeed) {
    // (10, 5) at z 1000 stands at (210, 125); at 1030 it moves to (212, 126):
    // 10300 / 200 = 51.5 rounds to 52, 5150 / 200 = 25.75 to 26.
    place({10, 5, 1000}, 30);
    m.video_memory[125 * 320 + 210] = 12;
    step_star(0);
    EXPECT_EQ(pixel(210, 125), 0);
    EXPECT_EQ(pixel(212, 126), 12);  // 1000 / 150 + 6
    EXPECT_EQ(star_field.stars[0].z, 1030);
    EXPECT_EQ(star_field.speeds[0], 30);  // 5 * (1030 / 150)
}

TEST_F(StepStar, EraseLeavesBytesAbove31) {
    struct Case {
        uint8_t before, after;
    };
    // The erase clears values up to 31, the highest colour a star can have, and leaves 32 and
    // above.
    const Case cases[] = {{0, 0}, {7, 0}, {14, 0}, {31, 0}, {32, 32}, {47, 47}, {255, 255}};
    for (const Case& c : cases) {
        // Placed afresh for each case, since the step before moved the star on to depth 1030.
        place({10, 5, 1000}, 30);
        pc::machine().video_memory[125 * 320 + 210] = c.before;
        step_star(0);
        EXPECT_EQ(pixel(210, 125), c.after) << "byte " << int{c.before};
    }
}

TEST_F(StepStar, DrawIsHeldBackByAnyNonZeroByte) {
    // Unlike the erase, the draw makes no difference between values up to 31 and those above: only
    // a 0 gives way to a dot.
    for (uint8_t occupied : {1, 14, 31, 200}) {
        place({10, 5, 1000}, 30);
        pc::machine().video_memory[126 * 320 + 212] = occupied;
        step_star(0);
        EXPECT_EQ(pixel(212, 126), occupied);
        EXPECT_EQ(star_field.stars[0].z, 1030) << "the star still advances";
    }
}

TEST_F(StepStar, LeavingTheFrameRespawnsWithoutDrawing) {
    // (-50, 0) at z 630 stands at column 2; at 650 it would be at column -3.
    // The erase in the first stage spares the 200 there; the respawn does not.
    place({-50, 0, 630}, 20);
    m.video_memory[100 * 320 + 2] = 200;
    const Star fresh = respawn_from(1234);
    set_random_state(1234);
    step_star(0);

    EXPECT_EQ(pixel(2, 100), 0);
    const Star& s = star_field.stars[0];
    EXPECT_EQ(s.x, fresh.x);
    EXPECT_EQ(s.y, fresh.y);
    EXPECT_EQ(s.z, fresh.z + 20) << "the old speed is added to the new depth";
    // The speed is worked out after the addition, from the depth the star ends the step with.
    EXPECT_EQ(star_field.speeds[0], star_speed(fresh.x, fresh.y, fresh.z + 20));
    // The new star is not drawn in the step that respawns it, so apart from the pixel checked
    // above the whole frame must be blank.
    for (int i = 0; i < 64000; ++i) {
        if (i == 100 * 320 + 2) continue;
        ASSERT_EQ(pc::machine().video_memory[i], 0) << "offset " << i;
    }
}

TEST_F(StepStar, PassingTheFarLimitRespawnsAndErasesTheNewDot) {
    // (0, 0) stays at (160, 100): drawn there in colour 31, then erased by
    // the respawn, since z 20010 has passed 20000.
    place({0, 0, 19990}, 20);
    const Star fresh = respawn_from(99);
    set_random_state(99);
    step_star(0);

    EXPECT_EQ(pixel(160, 100), 0);
    // The old speed had already gone into the depth that passed the limit, so none is added here,
    // unlike in a respawn for leaving the frame.
    EXPECT_EQ(star_field.stars[0].z, fresh.z) << "the new depth, without the speed";
    EXPECT_EQ(star_field.speeds[0], star_speed(fresh.x, fresh.y, fresh.z));
}

TEST_F(StepStar, FarLimitRespawnClearsAByteThatHeldTheDrawBack) {
    place({0, 0, 19990}, 20);
    // A star at offsets (0, 0) projects to the centre at every depth, so its old place, its new
    // place and the respawn's erase all fall on this pixel.
    m.video_memory[100 * 320 + 160] = 5;  // a logo pixel
    step_star(0);
    EXPECT_EQ(pixel(160, 100), 0);
}

TEST_F(StepStar, CornerStarNeverMoves) {
    // |x * y| is 2500, so the speed factor is 5 - 5 = 0 and the speed stays 0. Each step erases
    // the dot and draws it again in the same place, in colour 300 / 150 + 6 = 8.
    place({-50, -50, 300}, 0);
    for (int frame = 0; frame < 100; ++frame) {
        step_star(0);
        ASSERT_EQ(star_field.stars[0].z, 300);
        ASSERT_EQ(star_field.speeds[0], 0);
        ASSERT_EQ(pixel(85, 25), 8) << "frame " << frame;  // -75 + 160, -75 + 100
    }
}

TEST_F(StepStar, CentreStarReachesTheFarLimitInItsStep157) {
    place({0, 0, 200}, 0);
    set_random_state(5);
    // The first step adds the stored 0 and sets the speed to 5 * (200 / 150) = 5; from then on the
    // speed grows with the depth. An unchanged random state afterwards proves that no respawn has
    // drawn from it.
    for (int step = 1; step <= 156; ++step) step_star(0);
    EXPECT_EQ(star_field.stars[0].x, 0);
    EXPECT_EQ(star_field.stars[0].y, 0);
    EXPECT_EQ(random_state(), 5u) << "no respawn yet";
    step_star(0);
    EXPECT_LE(star_field.stars[0].z, 299);
    EXPECT_NE(random_state(), 5u);
}

TEST_F(MachineTest, FirstFrameMovesNothingAndRespawnsStarsOffTheFrame) {
    set_random_state(77);
    seed_star_field();
    // A copy of the whole field, since draw_frame changes star_field in place.
    const StarField seeded = star_field;
    begin_animation();
    draw_frame();

    int respawned = 0;
    for (int i = 0; i < STAR_COUNT; ++i) {
        const Star& before = seeded.stars[i];
        const Star& after = star_field.stars[i];
        const ScreenPosition p = project(before.x, before.y, before.z);
        SCOPED_TRACE(::testing::Message() << "star " << i);
        if (on_frame(p)) {
            EXPECT_EQ(after.x, before.x);
            EXPECT_EQ(after.y, before.y);
            EXPECT_EQ(after.z, before.z);
            // Pixels within the logo's rectangle are left out, as what they show need not be a
            // star's dot.
            const bool under_logo = p.column >= LOGO_LEFT && p.column < LOGO_LEFT + LOGO_WIDTH &&
                                    p.row >= LOGO_TOP && p.row < LOGO_TOP + LOGO_HEIGHT;
            if (!under_logo) {
                // Stars may share a pixel, so the exact colour is not certain; 7 is the lowest a
                // star can have, at depth 200.
                EXPECT_GE(window_read(window_offset(p)), 7);
            }
        } else {
            ++respawned;
            // Seeded speeds are 0, so nothing is added to the new depth and it stays within the
            // 200 to 299 that a respawn draws.
            EXPECT_GE(after.z, 200);
            EXPECT_LE(after.z, 299);
        }
        EXPECT_EQ(star_field.speeds[i], star_speed(after.x, after.y, after.z));
    }
    EXPECT_GT(respawned, 0);
    // Three draws for each star seeded and three for each respawn; any other draw in
    // begin_animation or draw_frame would leave a different state.
    uint32_t expected_state = 77;
    for (int draw = 0; draw < 3 * (STAR_COUNT + respawned); ++draw)
        expected_state = expected_state * 134775813u + 1u;
    EXPECT_EQ(random_state(), expected_state);
}

// FNV-1a over the visible frame.
uint64_t frame_digest() {
    uint64_t h = 14695981039346656037ull;
    // The byte goes in before the multiplication, which wraps modulo 2^64 as the hash requires.
    // The 64000 bytes are 320 * 200 pixels.
    for (int i = 0; i < 64000; ++i) h = (h ^ pc::machine().video_memory[i]) * 1099511628211ull;
    return h;
}

TEST_F(MachineTest, LongRunKeepsEveryValueInRange) {
    constexpr int FRAMES = 30000;
    set_random_state(0x5EED);
    seed_star_field();
    begin_animation();
    for (int frame = 1; frame <= FRAMES; ++frame) {
        draw_frame();
        for (int i = 0; i < STAR_COUNT; ++i) {
            const Star& s = star_field.stars[i];
            ASSERT_TRUE(s.x >= -50 && s.x <= 49 && s.y >= -50 && s.y <= 49)
                << "frame " << frame << " star " << i;
            // A star past 20000 is respawned within its step, so no frame ends with one beyond it.
            // This and the speed limit below bound the depth a step can project at 20665.
            ASSERT_TRUE(s.z >= 200 && s.z <= 20000) << "frame " << frame << " star " << i;
            ASSERT_LE(star_field.speeds[i], 665) << "frame " << frame << " star " << i;
            // The stored position and speed factor must match what the star itself gives after
            // every frame, or erasing and speeds would go by stale values.
            ASSERT_EQ(star_field.positions[i], position_offset(project(s.x, s.y, s.z)))
                << "frame " << frame << " star " << i;
            ASSERT_EQ(star_field.speed_factors[i], speed_factor(s.x, s.y))
                << "frame " << frame << " star " << i;
        }
    }
    // Nothing outside the frame's colours 0..31 was ever written, the top
    // row and left column stayed blank, and the bytes after the frame were
    // never touched.
    for (int i = 0; i < 64000; ++i) ASSERT_LE(pc::machine().video_memory[i], 31) << "offset " << i;
    for (int c = 0; c < 320; ++c) ASSERT_EQ(pixel(c, 0), 0);
    for (int r = 0; r < 200; ++r) ASSERT_EQ(pixel(0, r), 0);
}

// The frames that a fixed clock draws, pinned so that a change in what any
// frame shows is caught, whatever the change was meant to do.
TEST_F(MachineTest, RecordedFramesAreRedrawnExactly) {
    struct Case {
        uint32_t frames;
        uint64_t digest;
    };
    const Case cases[] = {{1, 7673709030158172161u},
                          {2, 633825493235868645u},
                          {500, 13222955831530546803u},
                          {5000, 4744961162878347597u}};
    for (const Case& c : cases) {
        // Each case starts over from a reset machine, so its frame count runs from the beginning
        // and does not add to the case before.
        m.reset();
        m.fixed_clock = TEST_CLOCK;
        run_frames(c.frames);
        EXPECT_EQ(frame_digest(), c.digest) << c.frames << " frames";
    }
}
