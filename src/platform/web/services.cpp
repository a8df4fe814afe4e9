// The demo's platform services in a web page. The page is the machine: the
// window and the DAC are memory it reads after each frame, the keyboard
// buffer, the text screen and the clock are its own, reached through
// imported functions. A page cannot block, so it drives the program's stages
// itself through the exports at the end of this file, in the program's order.
#include "console.h"
#include "platform.h"
#include "program.h"
#include "vga.h"
#include "vga_palette.h"

#define PAGE_FUNCTION(name) __attribute__((import_module("page"), import_name(#name)))

extern "C" {
// Whether a keystroke waits in the page's keyboard buffer; not removed.
PAGE_FUNCTION(key_waiting) int page_key_waiting();
PAGE_FUNCTION(flush_keyboard) void page_flush_keyboard();
// The text screen back in 80 x 25 text: cleared, cursor top-left.
PAGE_FUNCTION(text_mode) void page_text_mode();
// `length` characters at the cursor, CR and LF moving it. The page's text
// screen has one colour, so no attribute goes with them.
PAGE_FUNCTION(write_text) void page_write_text(const char* text, int length);
// hours << 24 | minutes << 16 | seconds << 8 | hundredths.
PAGE_FUNCTION(time_of_day) uint32_t page_time_of_day();
// The program's end; the page stops calling it.
PAGE_FUNCTION(exit) void page_exit(int code);
}

namespace web {

uint8_t video_memory[vga::WINDOW_BYTES];
uint8_t dac[vga::DAC_ENTRIES][3];

}  // namespace web

namespace {

// ?clock=, when the page gives one: the time of day the clock then reads.
char clock_text[16];
TimeOfDay fixed_clock;
bool clock_fixed = false;

int length_of(const char* text) {
    int n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

}  // namespace

// The page's text screen has one colour.
void console_write(const char* text) { page_write_text(text, length_of(text)); }

void console_flush_keyboard() { page_flush_keyboard(); }

void console_end(uint8_t code) {
    page_exit(code);
    // Nothing runs after the exit: the page sees this trap as the end.
    __builtin_trap();
}

void set_video_mode(uint8_t mode) {
    if (mode != vga::MODE_320X200_256) {
        page_text_mode();
        return;
    }
    __builtin_memset(web::video_memory, 0, sizeof web::video_memory);
    __builtin_memcpy(web::dac, DEFAULT_VGA_PALETTE.levels, sizeof web::dac);
}

void fill_window(uint8_t value) {
    __builtin_memset(web::video_memory, value, VISIBLE_WINDOW_BYTES);
}

void set_dac_color(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    web::dac[index][0] = red & 0x3F;
    web::dac[index][1] = green & 0x3F;
    web::dac[index][2] = blue & 0x3F;
}

bool key_waiting() { return page_key_waiting() != 0; }

TimeOfDay read_time_of_day() {
    if (clock_fixed) return fixed_clock;
    const uint32_t t = page_time_of_day();
    return {static_cast<uint8_t>(t >> 24), static_cast<uint8_t>(t >> 16),
            static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t)};
}

// What the page calls, in this order: start once; frame until it returns
// true (a key waits); stop once, which ends in the exit.
extern "C" {

__attribute__((export_name("start"))) void web_start() {
    start_up();
    begin_animation();
}

__attribute__((export_name("frame"))) int web_frame() {
    draw_frame();
    return key_waiting();
}

__attribute__((export_name("stop"))) void web_stop() { shut_down(); }

// The keyboard BIOS's Ctrl-Break, minus the buffer, which the page keeps:
// interrupt 1Bh's handler sets the flag.
__attribute__((export_name("ctrl_break"))) void web_ctrl_break() { break_flag = 1; }

// Where the page puts the text of ?clock= (NUL-terminated, at most 15
// characters) before calling fix_clock, which reads it as starfield-capture
// reads --clock: true when it is a time, which the clock then reads.
__attribute__((export_name("clock_text"))) char* web_clock_text() { return clock_text; }
__attribute__((export_name("fix_clock"))) int web_fix_clock() {
    clock_fixed =
        parse_time_of_day(clock_text, static_cast<size_t>(length_of(clock_text)), fixed_clock);
    return clock_fixed;
}

__attribute__((export_name("video_memory"))) uint8_t* web_video_memory() {
    return web::video_memory;
}

__attribute__((export_name("dac"))) uint8_t* web_dac() { return &web::dac[0][0]; }
}
