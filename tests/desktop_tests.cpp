#include <gtest/gtest.h>

#include <map>
#include <string>

#include "frame_scheduler.h"
#include "picture_layout.h"
#include "rgb.h"
#include "settings.h"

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
        EXPECT_EQ(desktop::prescale_for(c.target), c.expected)
            << c.target.width << " x " << c.target.height;
    }
}

TEST(Colours, SixBitLevelsSpanTheFullEightBitRange) {
    EXPECT_EQ(pc::dac_level_to_8bit(0), 0);
    EXPECT_EQ(pc::dac_level_to_8bit(63), 255);
    EXPECT_EQ(pc::dac_level_to_8bit(32), 130);
    EXPECT_EQ(pc::dac_level_to_8bit(1), 4);
}

TEST(Settings, ReadsTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        double fps;
        bool square, fullscreen;
        const char* error;  // the setting named, or empty
    };
    const Case cases[] = {
        {{}, 70.086, false, false, ""},
        {{{"STARFIELD_SPEED", "35"}}, 35, false, false, ""},
        {{{"STARFIELD_SPEED", "0"}}, 0, false, false, ""},
        {{{"STARFIELD_SPEED", "12.5"}}, 12.5, false, false, ""},
        {{{"STARFIELD_SPEED", ""}}, 70.086, false, false, ""},
        {{{"STARFIELD_ASPECT", "square"}}, 70.086, true, false, ""},
        {{{"STARFIELD_ASPECT", "4:3"}}, 70.086, false, false, ""},
        {{{"STARFIELD_FULLSCREEN", "1"}}, 70.086, false, true, ""},
        {{{"STARFIELD_FULLSCREEN", "0"}}, 70.086, false, false, ""},
        {{{"STARFIELD_SPEED", "fast"}}, 0, false, false, "STARFIELD_SPEED=fast"},
        {{{"STARFIELD_SPEED", "-1"}}, 0, false, false, "STARFIELD_SPEED=-1"},
        {{{"STARFIELD_SPEED", "70fps"}}, 0, false, false, "STARFIELD_SPEED=70fps"},
        {{{"STARFIELD_SPEED", "nan"}}, 0, false, false, "STARFIELD_SPEED=nan"},
        {{{"STARFIELD_ASPECT", "wide"}}, 0, false, false, "STARFIELD_ASPECT=wide"},
        {{{"STARFIELD_FULLSCREEN", "yes"}}, 0, false, false, "STARFIELD_FULLSCREEN=yes"},
    };
    for (const Case& c : cases) {
        static const std::map<std::string, std::string>* env;
        env = &c.env;
        std::string error;
        const desktop::Settings s = desktop::read_settings(
            [](const char* name) -> const char* {
                const auto it = env->find(name);
                return it == env->end() ? nullptr : it->second.c_str();
            },
            error);
        const std::string context = c.env.empty() ? "(empty)" : c.env.begin()->second;
        if (*c.error != '\0') {
            EXPECT_NE(error.find(c.error), std::string::npos) << context << ": " << error;
            continue;
        }
        EXPECT_EQ(error, "") << context;
        EXPECT_DOUBLE_EQ(s.frames_per_second, c.fps) << context;
        EXPECT_EQ(s.square_pixels, c.square) << context;
        EXPECT_EQ(s.fullscreen, c.fullscreen) << context;
    }
}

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
        desktop::FrameScheduler scheduler(70.086, c.display_hz, 0.0);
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
    desktop::FrameScheduler scheduler(70.086, 60, 0.0);
    scheduler.frame_done(0.001);
    // The host stalls for half a second: the next frame starts at once, and
    // the one after it a whole frame later, not in a catch-up burst.
    const auto late = scheduler.frame_done(0.5);
    EXPECT_DOUBLE_EQ(late.resume_at, 0.5);
    const auto next = scheduler.frame_done(0.501);
    EXPECT_NEAR(next.resume_at, 0.5 + 1 / 70.086, 1e-9);
}

TEST(FrameScheduler, SpeedZeroNeverWaits) {
    desktop::FrameScheduler scheduler(0, 60, 0.0);
    int shown = 0;
    for (int frame = 1; frame <= 10000; ++frame) {
        const double now = frame * 0.0001;  // 10,000 frames a second
        const auto d = scheduler.frame_done(now);
        ASSERT_EQ(d.resume_at, now);
        shown += d.show;
    }
    EXPECT_NEAR(shown, 60, 1);
}
