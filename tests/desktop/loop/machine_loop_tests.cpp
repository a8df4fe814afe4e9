#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "desktop/loop/machine_loop.h"
#include "desktop/loop/posix_console.h"
#include "desktop/tty/signals.h"
#include "helpers/fake_screen.h"

namespace {

using loop_test::as_fast_as_it_goes;
using loop_test::FakeScreen;

TEST(MachineLoop, StepsTheStagesWithTheScreenAndLeavesTheKey) {
    FakeScreen screen;
    desktop::PosixConsole console;
    screen.key_at_frame = 3;
    EXPECT_EQ(desktop::run_machine(screen, console, as_fast_as_it_goes()), 0);

    const pc::Machine& m = pc::machine();
    EXPECT_EQ(m.frames_drawn, 3u);
    EXPECT_EQ(m.keyboard.size(), 1u) << "the key stays for the next program";
    ASSERT_GE(screen.calls.size(), 4u);
    EXPECT_EQ(screen.calls.front(), "mode 19") << "mode 13h first";
    EXPECT_EQ(screen.calls[1], "show 1") << "the first frame is shown";
    EXPECT_EQ(screen.calls[screen.calls.size() - 2], "mode 3") << "text mode back";
    EXPECT_EQ(screen.calls.back(), "ended Coded by Orvalix");
    for (size_t i = 1; i + 2 < screen.calls.size(); ++i)
        EXPECT_EQ(screen.calls[i].rfind("show ", 0), 0u) << "only frames between the modes";
}

// A console of the tests' own, as a host without a terminal or signals
// supplies one: what it asks for at a given frame's end, and what it is
// given.
class FakeConsole final : public desktop::Console {
  public:
    uint32_t interrupt_at_frame = 0;
    uint32_t stop_at_frame = 0;
    uint32_t typed_at_frame = 0;
    std::string text;
    bool given_back = false;

    int stop_status() override {
        return stop_at_frame != 0 && pc::machine().frames_drawn >= stop_at_frame ? 143 : 0;
    }
    bool take_interrupt() override {
        if (interrupt_at_frame == 0 || pc::machine().frames_drawn < interrupt_at_frame)
            return false;
        interrupt_at_frame = 0;
        return true;
    }
    bool typed_key_waiting() override {
        return typed_at_frame != 0 && pc::machine().frames_drawn >= typed_at_frame;
    }
    void write_text(char ch) override { text += ch; }
    void give_back() override { given_back = true; }
};

// The loop asks the world around the machine only through its console.
TEST(MachineLoop, TakesItsConsolesInterruptsStopsAndKeys) {
    struct Case {
        const char* what;
        uint32_t interrupt_at, stop_at, typed_at;
        int status;
        uint32_t frames;
        const char* text;  // the console's text output
    };
    const Case cases[] = {
        {"an interrupt is a Ctrl-Break", 4, 0, 0, 255, 4, "Coded by Orvalix\r\n^C\r\n"},
        {"a stop ends the run with its status", 0, 6, 0, 143, 6, ""},
        {"a byte typed is a keystroke", 0, 0, 2, 0, 2, "Coded by Orvalix\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeScreen screen;
        FakeConsole console;
        console.interrupt_at_frame = c.interrupt_at;
        console.stop_at_frame = c.stop_at;
        console.typed_at_frame = c.typed_at;
        EXPECT_EQ(desktop::run_machine(screen, console, as_fast_as_it_goes()), c.status);
        EXPECT_EQ(pc::machine().frames_drawn, c.frames);
        EXPECT_EQ(console.text, c.text);
        EXPECT_TRUE(console.given_back);
    }
}

// A signal's handler sets process state for good: each of these runs in a
// child process of its own, and tells the parent what it saw on stderr.
[[noreturn]] void run_and_report(int signal_number, uint32_t at_frame) {
    desktop::signals::install();
    FakeScreen screen;
    desktop::PosixConsole console;
    screen.raise_at_frame = at_frame;
    screen.signal_to_raise = signal_number;
    const int status = desktop::run_machine(screen, console, as_fast_as_it_goes());
    std::fprintf(stderr, "frames %u, text '%s' '%s', %s\n", pc::machine().frames_drawn,
                 pc::machine().text_row(0).c_str(), pc::machine().text_row(1).c_str(),
                 screen.calls.back() == "ended Coded by Orvalix" ? "ended" : "stopped");
    std::fflush(stderr);
    std::_Exit(status);
}

TEST(MachineLoopDeathTest, SigtermEndsTheRunAtTheEndOfItsFrame) {
    EXPECT_EXIT(run_and_report(SIGTERM, 5), ::testing::ExitedWithCode(128 + SIGTERM),
                "frames 5, text '' '', stopped");
}

// The run as main() ends it: then the process ends as signals::end_process()
// ends it, with the signal blocked first when `blocked` (as in a handler).
[[noreturn]] void run_and_end(int signal_number, bool blocked) {
    desktop::signals::install();
    FakeScreen screen;
    desktop::PosixConsole console;
    screen.raise_at_frame = 5;
    screen.signal_to_raise = signal_number;
    const int status = desktop::run_machine(screen, console, as_fast_as_it_goes());
    if (blocked) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal_number);
        sigprocmask(SIG_BLOCK, &set, nullptr);
    }
    desktop::signals::end_process(status);
}

// A parent (XScreenSaver, a shell, a service manager) is to see a run ended
// by SIGTERM or SIGHUP killed by it; Ctrl-C stays the PC's Ctrl-Break.
TEST(MachineLoopDeathTest, ARunEndedByASignalDiesOfIt) {
    struct Case {
        const char* what;
        int signal_number;
        bool blocked;
        std::function<bool(int)> ended;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, false, ::testing::KilledBySignal(SIGTERM)},
        {"SIGHUP", SIGHUP, false, ::testing::KilledBySignal(SIGHUP)},
        {"SIGTERM blocked at the end", SIGTERM, true, ::testing::KilledBySignal(SIGTERM)},
        {"Ctrl-C", SIGINT, false, ::testing::ExitedWithCode(255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(run_and_end(c.signal_number, c.blocked), c.ended, "");
    }
}

TEST(MachineLoopDeathTest, WithoutASignalTheStatusIsTheExitCode) {
    EXPECT_EXIT(desktop::signals::end_process(3), ::testing::ExitedWithCode(3), "");
}

TEST(MachineLoopDeathTest, CtrlCIsACtrlBreak) {
    EXPECT_EXIT(run_and_report(SIGINT, 7), ::testing::ExitedWithCode(255),
                "frames 7, text 'Coded by Orvalix' '\\^C', ended");
}

}  // namespace
