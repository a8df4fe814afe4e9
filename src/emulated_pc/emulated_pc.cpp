/*
 * Carries out the video, DAC and keyboard services by changing the machine's fields in place,
 * calling the host's hook, where one is set, within the same call. DAC writes build up over
 * several port_out() calls, and a mode switch leaves a half-sent entry pending; only power_on()
 * resets that sequence.
 */
#include "emulated_pc/emulated_pc.h"

namespace emulated_pc {

namespace {

constexpr DacPalette POWER_ON_PALETTE = default_vga_palette();

}  // namespace

void Pc::power_on() {
    __builtin_memset(video_memory, 0, sizeof video_memory);
    mode = vga::MODE_TEXT_80X25;
    text_rows = vga::TEXT_ROWS;
    // Clears all the 8 x 8 font's rows, not just those shown, so load_8x8_font() uncovers blank
    // ones.
    text_buffer::clear(text, 0, vga::TEXT_ROWS_8X8, vga::DEFAULT_TEXT_ATTRIBUTE);
    cursor_row = cursor_column = 0;
    dac = POWER_ON_PALETTE;
    keyboard = KeyboardBuffer{};
    ctrl_break_vector = nullptr;
    dac_index_ = 0;
    dac_component_ = 0;
    dac_latch_ = DacColor{};
}

void Pc::set_mode(uint8_t mode_number) {
    const bool keep = (mode_number & vga::MODE_KEEP_CONTENTS) != 0;
    // ~ widens to int, so the mask brings the value back into a byte.
    mode = mode_number & ~vga::MODE_KEEP_CONTENTS & 0xFF;
    text_rows = vga::TEXT_ROWS;
    cursor_row = cursor_column = 0;
    dac = POWER_ON_PALETTE;
    if (vga::is_text_mode(mode)) {
        if (!keep) text_buffer::clear(text, 0, vga::TEXT_ROWS_8X8, vga::DEFAULT_TEXT_ATTRIBUTE);
    } else if (!keep && mode == vga::MODE_320X200_256) {
        __builtin_memset(video_memory, 0, sizeof video_memory);
    }
    // Last, so the hook sees the finished state.
    if (hooks.mode_set) hooks.mode_set(*this);
}

void Pc::load_8x8_font() {
    if (vga::is_text_mode(mode)) text_rows = vga::TEXT_ROWS_8X8;
}

void Pc::write_text(char character, uint8_t attribute) {
    if (hooks.text_output) hooks.text_output(*this, character);
    text_buffer::write(text, text_rows, text_columns(), cursor_row, cursor_column, character,
                       attribute);
}

void Pc::port_out(uint16_t port, uint8_t value) {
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
            // Index 5, then 63, 0, 0 makes entry 5 red; the next three levels go to entry 6.
            dac[dac_index_] = dac_latch_;
            if (hooks.dac_written) hooks.dac_written(*this, {dac_index_, dac_latch_});
            // Wraps from 255 to 0.
            ++dac_index_;
        }
        dac_component_ = (dac_component_ + 1) % 3;
    }
}

void Pc::flush_keyboard() {
    keyboard.flush();
    if (hooks.keyboard_flushed) hooks.keyboard_flushed(*this);
}

void Pc::press_ctrl_break() {
    // Emptied first, so old keys cannot crowd out the keystroke stored below.
    flush_keyboard();
    if (ctrl_break_vector) ctrl_break_vector();
    press_key(vga::CTRL_BREAK_KEYSTROKE);
}

}  // namespace emulated_pc
