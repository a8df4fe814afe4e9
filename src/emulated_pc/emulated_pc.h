// The emulated PC: a VGA adapter (the mode-13h window, the DAC, the text
// screen), the BIOS keyboard buffer and the Ctrl-Break vector, as plain state
// in fixed arrays. Every machine that runs the demo without a real PC shares
// it: the desktop's, the capture tool's and the Windows programs' (through
// host/machine.h, which adds what a hosted process needs), and the page's.
//
// Freestanding: no allocation, no exceptions, no library beyond <stdint.h>
// and <stddef.h>, so that a firmware application can take it as it is. Each
// BIOS service and port is one plain call; nothing here blocks or ends the
// program, which is the host's (end_program below).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "emulated_pc/keyboard_buffer.h"
#include "emulated_pc/text_buffer.h"
#include "platform/vga.h"
#include "platform/vga_palette.h"

namespace emulated_pc {

struct DacColor {
    uint8_t red, green, blue;
    bool operator==(const DacColor&) const = default;
};

// The DAC's 256 entries, indexed as the adapter indexes them.
struct DacPalette {
    DacColor entries[vga::DAC_ENTRIES];

    constexpr DacColor& operator[](size_t index) { return entries[index]; }
    constexpr const DacColor& operator[](size_t index) const { return entries[index]; }
    static constexpr size_t size() { return vga::DAC_ENTRIES; }
    constexpr DacColor* begin() { return entries; }
    constexpr DacColor* end() { return entries + vga::DAC_ENTRIES; }
    constexpr const DacColor* begin() const { return entries; }
    constexpr const DacColor* end() const { return entries + vga::DAC_ENTRIES; }
    bool operator==(const DacPalette&) const = default;
};

// The VGA BIOS's palette after a switch to mode 13h.
constexpr DacPalette default_vga_palette() {
    DacPalette p{};
    for (unsigned i = 0; i < vga::DAC_ENTRIES; ++i) {
        const uint8_t* l = DEFAULT_VGA_PALETTE.levels[i];
        p[i] = {l[0], l[1], l[2]};
    }
    return p;
}

// One DAC entry as it reached the adapter: index, then three levels.
struct DacWrite {
    uint8_t index = 0;
    DacColor color;
    bool operator==(const DacWrite&) const = default;
};

using InterruptHandler = void (*)();

struct Pc;

// What a host hears of as it happens, each optional: plain function pointers
// handed the machine, so that the machine stays plain state that copies as
// it is. A hook may read the machine but must not switch modes or press keys.
struct Hooks {
    // Every character written to the text screen (CR and LF too), before it
    // is stored.
    void (*text_output)(Pc&, char) = nullptr;
    // After every mode switch, with `mode` the new mode.
    void (*mode_set)(Pc&) = nullptr;
    // Whenever the keyboard buffer is emptied.
    void (*keyboard_flushed)(Pc&) = nullptr;
    // Every DAC entry completed through the ports.
    void (*dac_written)(Pc&, const DacWrite&) = nullptr;
};

// Powered off (all zero, so that one in static storage takes no room in a
// program's image) until power_on().
struct Pc {
    // Display: the mode-13h window, read and written in place by the demo
    // through each host's video_window.h.
    uint8_t video_memory[vga::WINDOW_BYTES];
    uint8_t mode;
    int text_rows;
    text_buffer::Row text[vga::TEXT_ROWS_8X8];
    int cursor_row;
    int cursor_column;
    DacPalette dac;

    // Keyboard: (scan code << 8 | character) words, oldest first.
    KeyboardBuffer keyboard;

    // Interrupt 1Bh; null is the BIOS's own, which does nothing.
    InterruptHandler ctrl_break_vector;

    // Kept by power_on(): a host sets them once.
    Hooks hooks;

    // As after the power switch: 80 x 25 text, blank screen, cursor home,
    // window all 0, default palette, empty keyboard buffer, the BIOS's own
    // Ctrl-Break. In place, as the machine is large for a stack.
    void power_on();

    // Video BIOS. A text mode: the screen cleared unless the mode number asks
    // to keep it, 25 rows, cursor home. Mode 13h: the window cleared unless
    // kept. Either way the DAC is back to its default palette.
    void set_mode(uint8_t mode_number);
    // The 8 x 8 character set: 50 rows, in a text mode only.
    void load_8x8_font();
    int text_columns() const { return vga::text_columns(mode); }
    text_buffer::Cell cell_at_cursor() const { return text[cursor_row][cursor_column]; }
    // Writes `character` at the cursor in `attribute` and moves the cursor as
    // a terminal does: CR to column 0, LF down, scrolling at the bottom.
    void write_text(char character, uint8_t attribute);

    // I/O ports; only the DAC's write side is wired.
    void port_out(uint16_t port, uint8_t value);

    // Keyboard BIOS. A keystroke into a full buffer is lost, as on a PC:
    // false then.
    bool press_key(uint16_t keystroke) { return keyboard.press(keystroke); }
    // As the keyboard BIOS handles Ctrl-Break: empty the buffer, call
    // interrupt 1Bh, store a zero keystroke. The one way a host raises it
    // (the desktop for Ctrl-C in the terminal and Ctrl+Pause in the window,
    // the capture tool for --break, the page for Ctrl+Pause). From there the
    // program's 1Bh handler (pc_services.cpp) sets the break flag, and the
    // console (console.cpp) takes the break exit at its next line or at the
    // exit.
    void press_ctrl_break();
    bool key_available() const { return !keyboard.empty(); }
    void flush_keyboard();

  private:
    uint8_t dac_index_;
    int dac_component_;
    DacColor dac_latch_;
};

// The one machine that the demo's services act on, whichever the host (the
// host's own, which may be a larger object around it). Defined by each host.
Pc& the_pc();

// The program's end (DOS service 4Ch), after the services have given back
// the Ctrl-Break vector: defined by each host, which leaves the program's
// stage there, by a jump or a trap. Never returns.
[[noreturn]] void end_program(uint8_t code);

}  // namespace emulated_pc
