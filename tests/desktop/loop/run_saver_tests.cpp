// run_saver: the screensaver's schedule on the emulated machine.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/loop/machine_loop.h"
#include "desktop/loop/posix_console.h"
#include "desktop/tty/signals.h"
#include "helpers/fake_screen.h"

namespace {

using loop_test::as_fast_as_it_goes;
using loop_test::FakeScreen;

// A screensaver's screen that types a key at every frame's end, notes each
// run's length, and goes away once three runs have been replaced.
FakeScreen saver_screen() {
    FakeScreen screen;
    screen.key_every_frame = true;
    screen.gone_after_runs = 3;
    return screen;
}

TEST(SaverSchedule, StartsAFreshRunBeforeTheIntervalAndIgnoresKeys) {
    FakeScreen screen = saver_screen();
    desktop::PosixConsole console;
    EXPECT_EQ(desktop::run_saver(screen, console, as_fast_as_it_goes()), 1)
        << "ended by the screen gone";

    ASSERT_EQ(screen.run_frames.size(), 3u);
    for (size_t i = 0; i < screen.run_frames.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        EXPECT_LE(screen.run_frames[i], desktop::SAVER_FRAMES_PER_RUN);
        // The keys typed at every frame did not end it long before.
        EXPECT_GT(screen.run_frames[i], desktop::SAVER_FRAMES_PER_RUN / 2);
    }
    // Every run starts in mode 13h, which clears the window; the demo's
    // shut-down, which would set a text mode, never runs.
    EXPECT_EQ(screen.modes, std::vector<int>(4, 0x13));
}

// A signal's handler sets process state for good: each case runs in a child
// process of its own, and tells the parent on stderr where the run stopped.
[[noreturn]] void run_saver_and_report(int signal_number, uint32_t at_frame) {
    desktop::signals::install();
    FakeScreen screen = saver_screen();
    desktop::PosixConsole console;
    screen.raise_at_frame = at_frame;
    screen.signal_to_raise = signal_number;
    const int status = desktop::run_saver(screen, console, as_fast_as_it_goes());
    std::fprintf(stderr, "frames %u, runs %zu\n", pc::machine().frames_drawn,
                 screen.run_frames.size());
    std::fflush(stderr);
    std::_Exit(status);
}

// SIGTERM and SIGHUP give 128 + their number, which main() turns into the
// process's death by that signal (signals::end_process()).
TEST(SaverScheduleDeathTest, SignalsEndItAtTheEndOfTheFrame) {
    struct Case {
        int signal_number;
        int status;
    };
    constexpr Case cases[] = {
        {SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP}, {SIGINT, 128 + SIGINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.signal_number));
        EXPECT_EXIT(run_saver_and_report(c.signal_number, 5), ::testing::ExitedWithCode(c.status),
                    "frames 5, runs 0");
    }
}

}  // namespace
