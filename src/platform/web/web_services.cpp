// The demo's platform services in a web page, and the page's machine: the
// window, the DAC, the text screen, the BIOS keyboard buffer, the Ctrl-Break
// vector and a fixed clock live here, as the emulated PC keeps them. The
// page's script is the front end: it paces the frames, calling step_frame
// once per frame, as a page cannot block; shows the frame as RGBA and the
// text screen it is handed; and forwards keys and taps (the exports at the
// end). Only the real clock is the script's.
#include "console.h"
#include "console_services.h"
#include "dac_colour.h"
#include "keyboard_buffer.h"
#include "platform.h"
#include "step_frame.h"
#include "text_buffer.h"
#include "vga.h"
#include "vga_palette.h"

extern "C" {
// hours << 24 | minutes << 16 | seconds << 8 | hundredths.
__attribute__((import_module("page"), import_name("time_of_day"))) uint32_t page_time_of_day();
}

namespace web {

uint8_t video_memory[vga::WINDOW_BYTES];
// Whether Ctrl-Break reaches the program's handler (interrupt 1Bh hooked):
// from init_console until the program's exit gives the vector back.
bool ctrl_break_hooked = false;

}  // namespace web

void console_hook_ctrl_break() { web::ctrl_break_hooked = true; }

namespace {

constexpr int VISIBLE_PIXELS = vga::SCREEN_WIDTH * vga::SCREEN_HEIGHT;
// exit_code() until the program has ended.
constexpr int STILL_RUNNING = -1;

uint8_t dac[vga::DAC_ENTRIES][3];
// The visible frame in the DAC's colours, for the canvas.
uint32_t frame_rgba[VISIBLE_PIXELS];

// 80 x 25 text in the page's one text mode, blank at power-on.
text_buffer::Row text[vga::TEXT_ROWS];
int cursor_row = 0;
int cursor_column = 0;

// The BIOS keyboard buffer, which the script fills.
KeyboardBuffer keyboard;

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

void console_write(const char* s) {
    for (; *s != '\0'; ++s) {
        text_buffer::write(text, vga::TEXT_ROWS, vga::TEXT_COLUMNS, cursor_row, cursor_column, *s,
                           console_attribute);
    }
}

void console_flush_keyboard() { keyboard.flush(); }

void console_end(uint8_t code) {
    exit_code = code;
    web::ctrl_break_hooked = false;
    // Nothing runs after the exit: the script sees this trap, then
    // exit_code, as the end.
    __builtin_trap();
}

void set_video_mode(uint8_t mode) {
    if (mode != vga::MODE_320X200_256) {
        text_buffer::clear(text, 0, vga::TEXT_ROWS, vga::DEFAULT_TEXT_ATTRIBUTE);
        cursor_row = cursor_column = 0;
        return;
    }
    __builtin_memset(web::video_memory, 0, sizeof web::video_memory);
    __builtin_memcpy(dac, DEFAULT_VGA_PALETTE.levels, sizeof dac);
}

void fill_window(uint8_t value) {
    __builtin_memset(web::video_memory, value, VISIBLE_WINDOW_BYTES);
}

void set_dac_color(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    dac[index][0] = red & 0x3F;
    dac[index][1] = green & 0x3F;
    dac[index][2] = blue & 0x3F;
}

bool key_waiting() { return !keyboard.empty(); }

TimeOfDay read_time_of_day() {
    if (clock_fixed) return fixed_clock;
    const uint32_t t = page_time_of_day();
    return {static_cast<uint8_t>(t >> 24), static_cast<uint8_t>(t >> 16),
            static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t)};
}

extern "C" {

// The program's next step (step_frame.h): a frame drawn, or the program's
// exit, which traps. Not called again after the exit.
__attribute__((export_name("step_frame"))) void web_step_frame() { step_frame(steps); }

// The program's exit status once it has ended, else -1.
__attribute__((export_name("exit_code"))) int web_exit_code() { return exit_code; }

// A keystroke (scan code << 8 | character) into the keyboard buffer: false
// when the buffer is full and the key is lost.
__attribute__((export_name("press_key"))) int web_press_key(uint16_t keystroke) {
    return keyboard.press(keystroke);
}

// Ctrl-Break as the keyboard BIOS raises it: the buffer emptied,
// interrupt 1Bh (the program's handler sets the break flag, once it has
// hooked it), a zero keystroke stored.
__attribute__((export_name("ctrl_break"))) void web_ctrl_break() {
    keyboard.flush();
    if (web::ctrl_break_hooked) break_flag = 1;
    keyboard.press(vga::CTRL_BREAK_KEYSTROKE);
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
    return web::video_memory;
}

// The visible frame now, painted in the DAC's colours as 320 x 200 RGBA
// bytes (a canvas's ImageData), always at the address returned.
__attribute__((export_name("frame_rgba"))) uint32_t* web_frame_rgba() {
    uint32_t palette[vga::DAC_ENTRIES];
    for (unsigned i = 0; i < vga::DAC_ENTRIES; ++i)
        palette[i] = pc::dac_to_rgba_bytes(dac[i][0], dac[i][1], dac[i][2]);
    for (int i = 0; i < VISIBLE_PIXELS; ++i) frame_rgba[i] = palette[web::video_memory[i]];
    return frame_rgba;
}

// The text screen: TEXT_ROWS x TEXT_COLUMNS cells of a character and its
// attribute, row by row, as the VGA's text memory holds them; and the
// cursor's row and column.
__attribute__((export_name("text_cells"))) text_buffer::Cell* web_text_cells() {
    return &text[0][0];
}
__attribute__((export_name("cursor_row"))) int web_cursor_row() { return cursor_row; }
__attribute__((export_name("cursor_column"))) int web_cursor_column() { return cursor_column; }
}
