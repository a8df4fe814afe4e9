#include "machine_loop.h"

#include <chrono>
#include <csignal>
#include <cstdio>

#include "front_end/frame_scheduler.h"

namespace desktop {

using front_end::FrameScheduler;

namespace {

double now_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// What a loop does between sleeps at a frame's end, with the keys and the
// signals: go on sleeping, start the next frame now, or stop the run.
enum class Next { sleep, next_frame, stop };

// A frame's end, paced: the frame is shown when the display is due (and at
// once when the screen asks), then the loop sleeps until the machine's next
// frame is due, taking the screen's input; `decide_next` runs after every
// wake-up and gives what the loop does next. True to go on with the next
// frame, false to stop the run.
template <typename DecideNext>
bool end_frame(Screen& screen, FrameScheduler& scheduler, pc::Machine& machine,
               const bool& watch_terminal, DecideNext decide_next) {
    const FrameScheduler::Decision decision = scheduler.frame_done(now_s());
    bool show = decision.show;
    for (;;) {
        if (screen.take_input(machine)) show = true;
        if (show) screen.show(machine);
        show = false;
        const Next next = decide_next();
        if (next != Next::sleep) return next == Next::next_frame;
        // Speeds are at least MIN_FRAMES_PER_SECOND, so this fits an int.
        const double left_s = decision.resume_at - now_s();
        const int wait_ms = left_s > 0 ? static_cast<int>(left_s * 1000) : 0;
        if (wait_ms == 0) return true;
        screen.wait(wait_ms, watch_terminal);
    }
}

// The machine's callbacks and frame ends below ignore the machine they are
// handed: it is the one machine, pc::machine(), that they already hold.

int run_machine(Screen& screen, Console& console, const Settings& settings) {
    pc::Machine& machine = pc::machine();
    machine.reset();
    machine.on_mode_set = [&screen, &machine](const pc::Machine&) { screen.mode_set(machine); };
    machine.on_text_output = [&console](char ch) { console.write_text(ch); };
    machine.on_keyboard_flush = [&console] { console.discard_typed_keys(); };

    FrameScheduler scheduler(settings.frames_per_second, screen.display_hz(), now_s());
    bool watch_terminal = true;
    const auto decide_next = [&machine, &screen, &console, &watch_terminal] {
        if (console.stop_status() || screen.gone()) return Next::stop;
        if (console.take_interrupt()) machine.press_ctrl_break();
        // A byte typed in the terminal is one keystroke. It stays unread
        // until the end, when the shell gets it, as DOS leaves the key for
        // the next program.
        if (watch_terminal && console.typed_key_waiting())
            watch_terminal = !machine.press_key(pc::ENTER_KEYSTROKE);
        return machine.key_available() ? Next::next_frame : Next::sleep;
    };
    const double start_s = now_s();
    const std::optional<uint8_t> status = pc::run_demo(machine, [&](pc::Machine&) {
        return end_frame(screen, scheduler, machine, watch_terminal, decide_next);
    });
    console.give_back();
    machine.on_mode_set = nullptr;
    machine.on_text_output = nullptr;
    machine.on_keyboard_flush = nullptr;

    if (status && !screen.gone()) screen.program_ended(machine);
    if (screen.gone()) return 1;
    if (settings.report_frame_rate) {
        const double seconds = now_s() - start_s;
        std::fprintf(stderr, "starfield: %u frames in %.1f s, %.1f frames/s\n",
                     machine.frames_drawn, seconds, machine.frames_drawn / seconds);
    }
    return status ? *status : console.stop_status();
}

int run_saver(Screen& screen, Console& console, const Settings& settings) {
    pc::Machine& machine = pc::machine();
    FrameScheduler scheduler(settings.frames_per_second, screen.display_hz(), now_s());
    bool interrupted = false;
    constexpr bool WATCH_TERMINAL = false;  // the saver's keys are its own
    const auto decide_next = [&machine, &screen, &console, &interrupted] {
        // Keys the screen typed end nothing: the saver ends the run.
        machine.flush_keyboard();
        if (console.stop_status() || screen.gone()) return Next::stop;
        interrupted = console.take_interrupt();
        return interrupted ? Next::stop : Next::sleep;
    };
    const auto frame_end = [&](pc::Machine&) {
        return end_frame(screen, scheduler, machine, WATCH_TERMINAL, decide_next) &&
               machine.frames_drawn < SAVER_FRAMES_PER_RUN;
    };
    for (;;) {
        machine.reset();
        machine.on_mode_set = [&screen, &machine](const pc::Machine&) { screen.mode_set(machine); };
        pc::run_demo(machine, frame_end);
        machine.on_mode_set = nullptr;
        if (console.stop_status()) return console.stop_status();
        if (interrupted) return 128 + SIGINT;
        if (screen.gone()) return 1;
    }
}

}  // namespace desktop
