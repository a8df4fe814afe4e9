#include <gtest/gtest.h>

#include "front_end/frame_scheduler.h"

// One second of a machine at 70.086 frames/s on displays of several rates,
// drawing each frame in `draw_s`: frames follow the machine's clock, not the
// display's, and the display shows no more frames than it refreshes.
TEST(FrameScheduler, MachineSpeedDoesNotFollowTheDisplay) {
    struct Case {
        double display_hz, draw_s;
        int drawn_min, drawn_max, shown_min, shown_max;
    };
    const Case cases[] = {
        {60, 0.0005, 70, 71, 59, 61},
        {70, 0.0005, 70, 71, 69, 71},
        {144, 0.0005, 70, 71, 70, 71},
        {0, 0.0005, 70, 71, 59, 61},  // unknown rate: 60 assumed
    };
    for (const Case& c : cases) {
        front_end::FrameScheduler scheduler(70.086, c.display_hz, 0.0);
        double now = 0;
        int drawn = 0, shown = 0;
        while (now < 1.0) {
            now += c.draw_s;
            ++drawn;
            const auto d = scheduler.frame_done(now);
            shown += d.show;
            ASSERT_GE(d.resume_at, now);
            now = d.resume_at;
        }
        EXPECT_GE(drawn, c.drawn_min) << c.display_hz << " Hz";
        EXPECT_LE(drawn, c.drawn_max) << c.display_hz << " Hz";
        EXPECT_GE(shown, c.shown_min) << c.display_hz << " Hz";
        EXPECT_LE(shown, c.shown_max) << c.display_hz << " Hz";
    }
}

TEST(FrameScheduler, FallingBehindDropsFramesInsteadOfBursting) {
    front_end::FrameScheduler scheduler(70.086, 60, 0.0);
    scheduler.frame_done(0.001);
    // The host stalls for half a second: the next frame starts at once, and
    // the one after it a whole frame later, not in a catch-up burst.
    const auto late = scheduler.frame_done(0.5);
    EXPECT_DOUBLE_EQ(late.resume_at, 0.5);
    const auto next = scheduler.frame_done(0.501);
    EXPECT_NEAR(next.resume_at, 0.5 + 1 / 70.086, 1e-9);
}

TEST(FrameScheduler, SpeedZeroNeverWaits) {
    front_end::FrameScheduler scheduler(0, 60, 0.0);
    int shown = 0;
    for (int frame = 1; frame <= 10000; ++frame) {
        const double now = frame * 0.0001;  // 10,000 frames a second
        const auto d = scheduler.frame_done(now);
        ASSERT_EQ(d.resume_at, now);
        shown += d.show;
    }
    EXPECT_NEAR(shown, 60, 1);
}
