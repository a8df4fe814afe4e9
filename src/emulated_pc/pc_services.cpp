// The demo's platform services on the emulated PC, for every host of it, each
// done the way the DOS build does it with the real BIOS, so that both behave
// alike. What differs between hosts (the clock, how the program's exit
// leaves) is each host's own.
#include "emulated_pc/emulated_pc.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace {

emulated_pc::InterruptHandler previous_ctrl_break = nullptr;
void on_ctrl_break() { break_flag = 1; }

}  // namespace

void console_write(const char* text) {
    emulated_pc::Pc& pc = emulated_pc::the_pc();
    for (; *text != '\0'; ++text) pc.write_text(*text, console_attribute);
}

void console_hook_ctrl_break() {
    emulated_pc::Pc& pc = emulated_pc::the_pc();
    previous_ctrl_break = pc.ctrl_break_vector;
    pc.ctrl_break_vector = on_ctrl_break;
}

void console_flush_keyboard() { emulated_pc::the_pc().flush_keyboard(); }

void console_end(uint8_t code) {
    emulated_pc::the_pc().ctrl_break_vector = previous_ctrl_break;
    emulated_pc::end_program(code);
}

void set_video_mode(uint8_t mode) { emulated_pc::the_pc().set_mode(mode); }

void fill_window(uint8_t value) {
    __builtin_memset(emulated_pc::the_pc().video_memory, value, VISIBLE_WINDOW_BYTES);
}

void set_dac_color(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    emulated_pc::Pc& pc = emulated_pc::the_pc();
    pc.port_out(vga::DAC_WRITE_INDEX, index);
    pc.port_out(vga::DAC_DATA, red);
    pc.port_out(vga::DAC_DATA, green);
    pc.port_out(vga::DAC_DATA, blue);
}

bool key_waiting() { return emulated_pc::the_pc().key_available(); }
