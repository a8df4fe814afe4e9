#include "emulated_pc/host/machine.h"

#include <chrono>
#include <ctime>

#include "emulated_pc/step_frame.h"

namespace pc {

namespace {

Machine& host_of(emulated_pc::Pc& pc) { return static_cast<Machine&>(pc); }

// The freestanding machine's hooks, passed on to the host's, which may
// capture.
constexpr emulated_pc::Hooks HOST_HOOKS{
    .text_output =
        [](emulated_pc::Pc& pc, char character) {
            if (host_of(pc).on_text_output) host_of(pc).on_text_output(character);
        },
    .mode_set =
        [](emulated_pc::Pc& pc) {
            if (host_of(pc).on_mode_set) host_of(pc).on_mode_set(host_of(pc));
        },
    .keyboard_flushed =
        [](emulated_pc::Pc& pc) {
            if (host_of(pc).on_keyboard_flush) host_of(pc).on_keyboard_flush();
        },
    .dac_written =
        [](emulated_pc::Pc& pc, const DacWrite& write) {
            if (host_of(pc).log_dac_writes) host_of(pc).dac_writes.push_back(write);
        },
};

}  // namespace

Machine the_machine;

Machine::Machine() : Pc{} {
    hooks = HOST_HOOKS;
    power_on();
}

void Machine::reset() { *this = Machine{}; }

std::optional<uint8_t> Machine::run_to_exit(const std::function<void()>& stage) {
    exit_code.reset();
    std::jmp_buf target;
    exit_target_ = &target;
    // Nothing between here and the stage's frames has a destructor, so
    // leaving them by longjmp is safe.
    if (setjmp(target) == 0) stage();
    exit_target_ = nullptr;
    return exit_code;
}

void Machine::terminate(uint8_t code) {
    exit_code = code;
    std::longjmp(*exit_target_, 1);
}

std::optional<uint8_t> run_demo(Machine& m, const FrameEnd& frame_end) {
    // The exit leaves from inside step_frame, never from frame_end.
    return m.run_to_exit([&m, &frame_end] {
        // Locals, which the calls below cannot change, rather than the
        // captures: the frame loop keeps them in registers. The first step
        // ahead of the loop lets the compiler drop step_frame's test for
        // the start from the loop's steps.
        Machine& machine = m;
        const FrameEnd& end = frame_end;
        ProgramSteps steps;
        step_frame(steps);
        for (;;) {
            ++machine.frames_drawn;
            if (!end(machine)) return;
            step_frame(steps);
        }
    });
}

std::string Machine::text_row(int row) const {
    std::string s;
    for (int c = 0; c < text_columns(); ++c) s += text[row][c].character;
    return s.erase(s.find_last_not_of(' ') + 1);
}

TimeOfDay Machine::time_of_day() const {
    if (fixed_clock) return *fixed_clock;
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto hundredths = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    return {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
            static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
            static_cast<uint8_t>(hundredths)};
}

}  // namespace pc
