#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "emulated_pc/host/machine.h"
#include "front_end/closing_text_screen.h"
#include "front_end/text_screen.h"

namespace {

// A window on a clock that only its waits move, whose events come at set
// times: what it was shown, and when.
class SteppedWindow final : public desktop::ClosingWindow {
  public:
    double end_at_s = 1e9;     // a key, a click or the close button
    double redraw_at_s = 1e9;  // the window uncovered
    bool outside = false;      // a terminating signal before it starts

    struct Shown {
        double at_s;
        bool cursor;
    };
    std::vector<Shown> shown;
    double now = 100;

    double now_s() override { return now; }
    bool ended_from_outside() override { return outside; }
    void show_text(const uint8_t* indices) override {
        // The cursor at (0, 0) is the cell's lines 14 and 15 lit.
        shown.push_back({now, indices[14 * desktop::TEXT_SCREEN_WIDTH] != 0});
    }
    Events wait_for_events(int timeout_ms) override {
        EXPECT_GE(timeout_ms, 0);
        const double before = now;
        now += timeout_ms / 1000.0;
        Events events;
        if (before < end_at_s && now >= end_at_s) {
            now = end_at_s;
            events.end = true;
        }
        if (before < redraw_at_s && now >= redraw_at_s) {
            now = redraw_at_s;
            events.redraw = true;
        }
        return events;
    }
};

}  // namespace

TEST(ClosingTextScreen, BlinksUntilAnEventOrItsTime) {
    pc::Machine m;
    const double blink_s = 16 / vga::REFRESH_HZ;
    const double five_s = desktop::TEXT_SCREEN_SECONDS;
    struct Case {
        const char* what;
        double seconds;                // the time it is given, 0 for none
        double end_at_s, redraw_at_s;  // after the start
        bool outside;
        double ends_after_s;  // the time of the last wait's end
        size_t shows;
    };
    const Case cases[] = {
        // Shown at the start and at each blink within the five seconds.
        {"left alone", five_s, 1e9, 1e9, false, five_s, 1 + static_cast<size_t>(five_s / blink_s)},
        {"a key after a second", five_s, 1.0, 1e9, false, 1.0,
         1 + static_cast<size_t>(1.0 / blink_s)},
        // Uncovered between two blinks: drawn again at once, the cursor as it was.
        {"uncovered", five_s, 1e9, 0.1, false, five_s, 2 + static_cast<size_t>(five_s / blink_s)},
        {"a signal before it starts", five_s, 1e9, 1e9, true, 0, 0},
        // With no time of its own (the firmware's), only a key ends it.
        {"no time, a key after a minute", 0, 60.0, 1e9, false, 60.0,
         1 + static_cast<size_t>(60.0 / blink_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteppedWindow window;
        const double start_s = window.now;
        window.end_at_s = start_s + c.end_at_s;
        window.redraw_at_s = start_s + c.redraw_at_s;
        window.outside = c.outside;
        desktop::show_closing_text_screen(m, window, c.seconds);
        EXPECT_NEAR(window.now - start_s, c.ends_after_s, 0.002);
        ASSERT_EQ(window.shown.size(), c.shows);
        if (window.shown.empty()) continue;
        EXPECT_TRUE(window.shown[0].cursor);
        EXPECT_EQ(window.shown[0].at_s, start_s);
        for (const SteppedWindow::Shown& s : window.shown) {
            // Lit in the first half of each blink period, out in the second.
            const double periods = (s.at_s - start_s) / blink_s;
            const bool lit = static_cast<int>(periods + 1e-6) % 2 == 0;
            EXPECT_EQ(s.cursor, lit) << "at " << s.at_s - start_s << " s";
        }
    }
}
