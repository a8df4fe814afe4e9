// The screensaver's schedule on the emulated machine, and where it draws.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "desktop/loop/machine_loop.h"
#include "desktop/loop/posix_console.h"
#include "desktop/saver/saver_target.h"
#include "desktop/tty/signals.h"

namespace {

desktop::Settings as_fast_as_it_goes() {
    desktop::Settings settings;
    settings.frames_per_second = 0;
    return settings;
}

// A screensaver's screen that types a key at every frame's end, notes each
// run's length, and goes away once `runs_to_see` runs have been replaced.
class SaverFakeScreen final : public desktop::Screen {
  public:
    size_t runs_to_see = 3;
    uint32_t raise_at_frame = 0;  // this signal is raised then
    int signal_to_raise = 0;
    std::vector<uint32_t> run_frames;  // frames of each run that was replaced
    std::vector<int> modes;
    // Updated at each take_input(), because mode_set() learns that a run is over only when the
    // next one starts.
    uint32_t frames_this_run = 0;

    void mode_set(const pc::Machine& m) override {
        modes.push_back(m.mode);
        // A count of 0 means that no run came before this mode set. The reset below keeps a second
        // mode set with no frame in between from noting the same run twice.
        if (frames_this_run != 0) run_frames.push_back(frames_this_run);
        frames_this_run = 0;
    }
    void show(const pc::Machine&) override {}
    bool take_input(pc::Machine& m) override {
        frames_this_run = m.frames_drawn;
        m.press_key('q');
        // raise() returns only after the handler has run, so the signal arrives inside the frame's
        // input step and the loop has to notice it afterwards.
        if (m.frames_drawn == raise_at_frame && signal_to_raise != 0) {
            std::raise(signal_to_raise);
            // Once only: another call at the same frame count, or a later run that reaches it,
            // would otherwise raise the signal again.
            signal_to_raise = 0;
        }
        return false;
    }
    // Returns at once, so the runs are not slowed to real time.
    void wait(int, bool) override {}
    bool gone() const override { return run_frames.size() >= runs_to_see; }
};

TEST(SaverSchedule, StartsAFreshRunBeforeTheIntervalAndIgnoresKeys) {
    SaverFakeScreen screen;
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
    // Must come before the raise: by its default action SIGTERM would kill the child with no
    // report and no exit status.
    desktop::signals::install();
    SaverFakeScreen screen;
    desktop::PosixConsole console;
    screen.raise_at_frame = at_frame;
    screen.signal_to_raise = signal_number;
    const int status = desktop::run_saver(screen, console, as_fast_as_it_goes());
    // A signal at frame 5 of the first run leaves 5 frames and 0 runs, as no later mode set closed
    // that run.
    std::fprintf(stderr, "frames %u, runs %zu\n", pc::machine().frames_drawn,
                 screen.run_frames.size());
    // _Exit() runs no destructors or atexit handlers and need not write out stdio buffers, so the
    // report is flushed first.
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
        // ExitedWithCode() refuses a child killed by the signal itself, so the status shows that
        // the handler ran and run_saver() returned: SIGTERM is 15, so 143. The text is a pattern
        // sought in the child's stderr; its 5 shows that no frame was drawn after the one with the
        // signal.
        EXPECT_EXIT(run_saver_and_report(c.signal_number, 5), ::testing::ExitedWithCode(c.status),
                    "frames 5, runs 0");
    }
}

// The order of precedence: --window-id in either spelling, the last one given, beats
// XSCREENSAVER_WINDOW, which beats --root. With 0x42 as the argument and 0x99 in the variable,
// 0x42 is taken. An empty variable counts as unset.
TEST(SaverTarget, FindsTheWindowAsXScreenSaverNamesIt) {
    struct Case {
        const char* what;
        std::vector<const char*> arguments;
        const char* environment;  // XSCREENSAVER_WINDOW, or null
        bool wanted;
        bool root;
        unsigned long id;
        const char* given = "";  // the id as it was written, for messages
    };
    const Case cases[] = {
        {"nothing", {"a", "b"}, nullptr, false, false, 0},
        {"an empty variable", {}, "", false, false, 0},
        {"the saver's variable", {}, "0x1a00007", true, false, 0x1a00007, "0x1a00007"},
        {"the variable with --root, as XScreenSaver 6 starts a hack",
         {"--root"},
         "0x1a00007",
         true,
         false,
         0x1a00007,
         "0x1a00007"},
        {"--root alone", {"--root"}, nullptr, true, true, 0},
        {"-root", {"-root"}, nullptr, true, true, 0},
        {"--window-id in decimal", {"--window-id", "1234"}, nullptr, true, false, 1234, "1234"},
        {"-window-id before the variable",
         {"-window-id", "0x42"},
         "0x99",
         true,
         false,
         0x42,
         "0x42"},
        {"--window-id before --root",
         {"--window-id", "0x42", "--root"},
         nullptr,
         true,
         false,
         0x42,
         "0x42"},
        {"--window-id=ID",
         {"--window-id=0xdeadbeef"},
         nullptr,
         true,
         false,
         0xdeadbeef,
         "0xdeadbeef"},
        {"-window-id=ID", {"-window-id=77"}, nullptr, true, false, 77, "77"},
        {"hexadecimal in capitals",
         {"--window-id", "0X1A00007"},
         nullptr,
         true,
         false,
         0x1a00007,
         "0X1A00007"},
        {"a leading zero is still decimal", {"--window-id=010"}, nullptr, true, false, 10, "010"},
        {"the last --window-id counts",
         {"--window-id=5", "--window-id", "6"},
         nullptr,
         true,
         false,
         6,
         "6"},
        {"other arguments ignored", {"--rooty", "root", "x"}, nullptr, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The program's name takes argv[0]. Unlike main()'s argv, the vector has no null at its
        // end, so the search must stop at the count it is given.
        std::vector<const char*> argv{"starfield"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string error;
        const desktop::SaverTarget target = desktop::find_saver_target(
            static_cast<int>(argv.size()), argv.data(),
            [&](const char* name) {
                return std::string(name) == "XSCREENSAVER_WINDOW" ? c.environment : nullptr;
            },
            error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(target.wanted, c.wanted);
        EXPECT_EQ(target.root, c.root);
        if (!c.root) {
            EXPECT_EQ(target.id, c.id);
            EXPECT_EQ(target.given, c.given);
        }
    }
}

// An unusable id still leaves the target wanted, which tells it from no request at all. A bad
// --window-id does not fall back on the variable: the third case fails although 0x42 is set there.
TEST(SaverTarget, NamesAnIdThatIsNoWindow) {
    struct Case {
        std::vector<const char*> arguments;
        const char* environment;
        const char* error;
    };
    // 0 and 0x100000000, the first number past 32 bits, are both refused. So are the leading space
    // and the minus sign, which strtoul() would let through.
    const Case cases[] = {
        {{"--window-id"}, nullptr, "--window-id needs a window's id: --window-id ID"},
        {{"--window-id="}, nullptr, "--window-id needs a window's id: --window-id ID"},
        {{"-window-id"}, "0x42", "-window-id needs a window's id: -window-id ID"},
        {{"--window-id=zz"}, nullptr, "--window-id=zz is not a window"},
        {{"--window-id", "3735928559x"}, nullptr, "--window-id=3735928559x is not a window"},
        {{"--window-id", "0x"}, nullptr, "--window-id=0x is not a window"},
        {{"--window-id", "0x-5"}, nullptr, "--window-id=0x-5 is not a window"},
        {{"--window-id", " 5"}, nullptr, "--window-id= 5 is not a window"},
        {{"--window-id", "99999999999999999999999"},
         nullptr,
         "--window-id=99999999999999999999999 is not a window"},
        {{"--window-id", "zz"}, nullptr, "--window-id=zz is not a window"},
        {{"--window-id", "-5"}, nullptr, "--window-id=-5 is not a window"},
        {{"--window-id", "0"}, nullptr, "--window-id=0 is not a window"},
        {{"--window-id", "0x42z"}, nullptr, "--window-id=0x42z is not a window"},
        {{"--window-id", "0x100000000"}, nullptr, "--window-id=0x100000000 is not a window"},
        {{}, "window", "XSCREENSAVER_WINDOW=window is not a window"},
        {{}, "010x", "XSCREENSAVER_WINDOW=010x is not a window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<const char*> argv{"starfield"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string error;
        const desktop::SaverTarget target = desktop::find_saver_target(
            static_cast<int>(argv.size()), argv.data(), [&](const char*) { return c.environment; },
            error);
        EXPECT_TRUE(target.wanted);
        // rfind() from position 0 can match only at the start, so the message may go on after the
        // expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

}  // namespace
