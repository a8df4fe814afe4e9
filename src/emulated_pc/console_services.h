// The console's start-up services on the emulated PC, for every host of it
// (see console.h). Read once at start-up, so the call to the_pc() costs
// nothing that matters.
#pragma once

#include "emulated_pc/emulated_pc.h"
#include "platform/console.h"

inline uint8_t console_video_mode() { return emulated_pc::the_pc().mode; }

inline bool console_more_than_25_rows() { return emulated_pc::the_pc().text_rows > vga::TEXT_ROWS; }

inline uint8_t console_attribute_at_cursor() {
    return emulated_pc::the_pc().cell_at_cursor().attribute;
}

inline void console_load_8x8_font() { emulated_pc::the_pc().load_8x8_font(); }
