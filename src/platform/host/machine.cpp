/*
 * Emulates the PC's display, keyboard, clock and program exit in ordinary memory, and drives the
 * demo on it frame by frame. Services act on the machine's state directly, and the optional hooks
 * tell a front end or test about mode switches, text output and keyboard flushes. A run goes
 * through run_demo into run_to_exit, which sets the jump target that terminate needs, so terminate
 * is valid only while run_to_exit is on the stack.
 */
#include "machine.h"

#include <chrono>
#include <cstring>
#include <ctime>

#include "platform.h"
#include "step_frame.h"
#include "vga_palette.h"

namespace pc {

DacPalette default_vga_palette() {
    DacPalette p{};
    for (int i = 0; i < 256; ++i) {
        const uint8_t* l = DEFAULT_VGA_PALETTE.levels[i];
        p[i] = {l[0], l[1], l[2]};
    }
    return p;
}

Machine the_machine;

// Assigning a fresh Machine also nulls exit_target_, so this must not be called from inside a
// running stage: a later terminate would have nowhere to jump.
void Machine::reset() { *this = Machine{}; }

std::optional<uint8_t> Machine::run_to_exit(const std::function<void()>& stage) {
    // Drops the status of an earlier run, so that a stage that simply returns gives an empty
    // result.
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
    // The status travels in the member, since the jump itself carries only the 1 that makes
    // setjmp's second return skip the stage.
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

int Machine::text_columns() const { return vga::text_columns(mode); }

void Machine::clear_text(int from_row, int to_row, uint8_t attribute) {
    text_buffer::clear(text, from_row, to_row, attribute);
}

void Machine::set_mode(uint8_t mode_number) {
    const bool keep = (mode_number & vga::MODE_KEEP_CONTENTS) != 0;
    mode = mode_number & ~vga::MODE_KEEP_CONTENTS & 0xFF;
    text_rows = vga::TEXT_ROWS;
    cursor_row = cursor_column = 0;
    dac = default_vga_palette();
    if (vga::is_text_mode(mode)) {
        // Clears the rows below the 25-row screen too, so that load_8x8_font, which only raises
        // text_rows, uncovers blank ones.
        if (!keep) clear_text(0, TEXT_ROWS_8X8, DEFAULT_TEXT_ATTRIBUTE);
    } else if (!keep && mode == vga::MODE_320X200_256) {
        std::memset(video_memory, 0, sizeof video_memory);
    }
    // Comes last, so that the hook sees the finished state of the new mode.
    if (on_mode_set) on_mode_set(*this);
}

void Machine::load_8x8_font() {
    if (vga::is_text_mode(mode)) text_rows = TEXT_ROWS_8X8;
}

Cell Machine::cell_at_cursor() const { return text[cursor_row][cursor_column]; }

void Machine::write_text(char character, uint8_t attribute) {
    if (on_text_output) on_text_output(character);
    text_buffer::write(text, text_rows, text_columns(), cursor_row, cursor_column, character,
                       attribute);
}

std::string Machine::text_row(int row) const {
    std::string s;
    for (int c = 0; c < text_columns(); ++c) s += text[row][c].character;
    // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    return s.erase(s.find_last_not_of(' ') + 1);
}

void Machine::port_out(uint16_t port, uint8_t value) {
    if (port == vga::DAC_WRITE_INDEX) {
        dac_index_ = value;
        dac_component_ = 0;
    } else if (port == vga::DAC_DATA) {
        const uint8_t six_bits = value & 0x3F;
        if (dac_component_ == 0) dac_latch_.red = six_bits;
        if (dac_component_ == 1) dac_latch_.green = six_bits;
        if (dac_component_ == 2) {
            // The entry changes when its third level arrives, then the
            // index steps on.
            dac_latch_.blue = six_bits;
            dac[dac_index_] = dac_latch_;
            if (log_dac_writes) dac_writes.push_back({dac_index_, dac_latch_});
            // Being 8 bits wide, the index wraps from 255 to 0.
            ++dac_index_;
        }
        dac_component_ = (dac_component_ + 1) % 3;
    }
}

bool Machine::press_key(uint16_t keystroke) {
    if (keyboard.size() >= KEYBOARD_BUFFER_CAPACITY) return false;
    keyboard.push_back(keystroke);
    return true;
}

void Machine::flush_keyboard() {
    keyboard.clear();
    if (on_keyboard_flush) on_keyboard_flush();
}

void Machine::press_ctrl_break() {
    // Emptying the buffer first also guarantees room for the keystroke stored below.
    flush_keyboard();
    if (ctrl_break_vector) ctrl_break_vector();
    press_key(CTRL_BREAK_KEYSTROKE);
}

TimeOfDay Machine::time_of_day() const {
    if (fixed_clock) return *fixed_clock;
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // Milliseconds within the second, cut to hundredths: a count ending in 567 gives 56.
    const auto hundredths = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
    // tm_sec may be 60 in a leap second, which is held at 59.
    return {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
            static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
            static_cast<uint8_t>(hundredths)};
}

}  // namespace pc
