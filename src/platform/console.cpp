// The console's shared half: the same on every machine.
#include "console.h"

#include "platform.h"

extern "C" {
volatile uint8_t break_flag = 0;
}

namespace {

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
