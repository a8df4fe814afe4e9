// The console's shared half: the same on every machine.
#include "console.h"

#include "console_services.h"
#include "platform.h"

extern "C" {
volatile uint8_t break_flag = 0;
}
uint8_t console_attribute;

namespace {

// What init_console notes for the end of the run.
uint8_t noted_mode;
bool noted_more_than_25_rows;

// After Ctrl-Break: no key is left for the next program, "^C" goes under
// the last line, and the process ends with 255.
void break_check() {
    if (!break_flag) return;
    break_flag = 0;
    console_flush_keyboard();
    console_write("^C\r\n");
    exit_program(255);
}

}  // namespace

void init_console() {
    noted_mode = console_video_mode();
    if (!vga::is_text_mode(noted_mode)) {
        noted_mode = vga::MODE_TEXT_80X25;
        set_video_mode(noted_mode);
    }
    noted_more_than_25_rows = console_more_than_25_rows();
    console_attribute = console_attribute_at_cursor() & ~vga::ATTRIBUTE_BLINK;
    break_flag = 0;
    console_hook_ctrl_break();
}

void restore_text_mode() {
    set_video_mode(noted_mode);
    if (noted_more_than_25_rows) console_load_8x8_font();
}

void write_line(const char* text) {
    console_write(text);
    console_write("\r\n");
    break_check();
}

void exit_program(uint8_t code) {
    // Console output goes out as it is written: nothing is held back.
    break_check();
    console_end(code);
}
