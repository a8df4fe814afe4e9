// The page's emulated PC: the one machine (emulated_pc.h) with the demo's
// services over it (pc_services.cpp), and what the page's script, its front
// end, calls: it paces the frames, calling step_frame once per frame, as a
// page cannot block; shows the frame as RGBA and the text screen it is
// handed; and forwards keys and taps (the exports at the end). Only the real
// clock is the script's.
#include "emulated_pc/dac_colour.h"
#include "emulated_pc/emulated_pc.h"
#include "emulated_pc/plain/video_window.h"
#include "emulated_pc/step_frame.h"
#include "platform/platform.h"

extern "C" {
// hours << 24 | minutes << 16 | seconds << 8 | hundredths.
__attribute__((import_module("page"), import_name("time_of_day"))) uint32_t page_time_of_day();
}

namespace {

constexpr int VISIBLE_PIXELS = vga::SCREEN_WIDTH * vga::SCREEN_HEIGHT;
// exit_code() until the program has ended.
constexpr int STILL_RUNNING = -1;

// The visible frame in the DAC's colours, for the canvas.
uint32_t frame_rgba[VISIBLE_PIXELS];

ProgramSteps steps;
int exit_code = STILL_RUNNING;

// ?clock=, when the page gives one: the time of day the clock then reads.
char clock_text[16];
TimeOfDay fixed_clock;
bool clock_fixed = false;

int length_of(const char* s) {
    int n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

}  // namespace

namespace emulated_pc {

void end_program(uint8_t code) {
    exit_code = code;
    // Nothing runs after the exit: the script sees this trap, then
    // exit_code, as the end.
    __builtin_trap();
}

}  // namespace emulated_pc

TimeOfDay read_time_of_day() {
    if (clock_fixed) return fixed_clock;
    const uint32_t t = page_time_of_day();
    return {static_cast<uint8_t>(t >> 24), static_cast<uint8_t>(t >> 16),
            static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t)};
}

extern "C" {

// The power switch: called once, before any other export.
__attribute__((export_name("power_on"))) void web_power_on() { emulated_pc::machine.power_on(); }

// The program's next step (step_frame.h): a frame drawn, or the program's
// exit, which traps. Not called again after the exit.
__attribute__((export_name("step_frame"))) void web_step_frame() { step_frame(steps); }

// The program's exit status once it has ended, else -1.
__attribute__((export_name("exit_code"))) int web_exit_code() { return exit_code; }

// A keystroke (scan code << 8 | character) into the keyboard buffer: false
// when the buffer is full and the key is lost.
__attribute__((export_name("press_key"))) int web_press_key(uint16_t keystroke) {
    return emulated_pc::machine.press_key(keystroke);
}

// Ctrl-Break as the keyboard BIOS raises it: the buffer emptied,
// interrupt 1Bh (the program's handler sets the break flag, once it has
// hooked it), a zero keystroke stored.
__attribute__((export_name("ctrl_break"))) void web_ctrl_break() {
    emulated_pc::machine.press_ctrl_break();
}

// Where the script puts the text of ?clock= (NUL-terminated, at most 15
// characters) before calling fix_clock, which reads it as starfield-capture
// reads --clock: true when it is a time, which the clock then reads.
__attribute__((export_name("clock_text"))) char* web_clock_text() { return clock_text; }
__attribute__((export_name("fix_clock"))) int web_fix_clock() {
    clock_fixed =
        parse_time_of_day(clock_text, static_cast<size_t>(length_of(clock_text)), fixed_clock);
    return clock_fixed;
}

// The 64 KiB mode-13h window, for tests that compare it.
__attribute__((export_name("video_memory"))) uint8_t* web_video_memory() {
    return emulated_pc::machine.video_memory;
}

// The visible frame now, painted in the DAC's colours as 320 x 200 RGBA
// bytes (a canvas's ImageData), always at the address returned.
__attribute__((export_name("frame_rgba"))) uint32_t* web_frame_rgba() {
    uint32_t palette[vga::DAC_ENTRIES];
    for (unsigned i = 0; i < vga::DAC_ENTRIES; ++i) {
        const emulated_pc::DacColor& c = emulated_pc::machine.dac[i];
        palette[i] = pc::dac_to_rgba_bytes(c.red, c.green, c.blue);
    }
    for (int i = 0; i < VISIBLE_PIXELS; ++i)
        frame_rgba[i] = palette[emulated_pc::machine.video_memory[i]];
    return frame_rgba;
}

// The text screen: TEXT_ROWS x TEXT_COLUMNS cells of a character and its
// attribute, row by row, as the VGA's text memory holds them; and the
// cursor's row and column.
__attribute__((export_name("text_cells"))) text_buffer::Cell* web_text_cells() {
    return &emulated_pc::machine.text[0][0];
}
__attribute__((export_name("cursor_row"))) int web_cursor_row() {
    return emulated_pc::machine.cursor_row;
}
__attribute__((export_name("cursor_column"))) int web_cursor_column() {
    return emulated_pc::machine.cursor_column;
}
}
