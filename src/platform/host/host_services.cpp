// The demo's platform services on the emulated PC, each done the way the DOS
// build does it with the real BIOS, so that both behave alike.
#include <cstring>

#include "console.h"
#include "machine.h"
#include "platform.h"

namespace {

pc::InterruptHandler previous_ctrl_break = nullptr;
void on_ctrl_break() { break_flag = 1; }

}  // namespace

void console_write(const char* text) {
    for (; *text != '\0'; ++text) pc::machine().write_text(*text, console_attribute);
}

void console_hook_ctrl_break() {
    pc::Machine& m = pc::machine();
    previous_ctrl_break = m.ctrl_break_vector;
    m.ctrl_break_vector = on_ctrl_break;
}

void console_flush_keyboard() { pc::machine().flush_keyboard(); }

void console_end(uint8_t code) {
    pc::Machine& m = pc::machine();
    m.ctrl_break_vector = previous_ctrl_break;
    m.terminate(code);
}

void set_video_mode(uint8_t mode) { pc::machine().set_mode(mode); }

void fill_window(uint8_t value) {
    std::memset(pc::machine().video_memory, value, VISIBLE_WINDOW_BYTES);
}

void set_dac_color(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    pc::Machine& m = pc::machine();
    m.port_out(vga::DAC_WRITE_INDEX, index);
    m.port_out(vga::DAC_DATA, red);
    m.port_out(vga::DAC_DATA, green);
    m.port_out(vga::DAC_DATA, blue);
}

bool key_waiting() { return pc::machine().key_available(); }

TimeOfDay read_time_of_day() { return pc::machine().time_of_day(); }
