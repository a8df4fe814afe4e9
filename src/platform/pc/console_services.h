// The console's start-up services through the video BIOS (see console.h).
#pragma once

#include "pc_services.h"
#include "platform/console.h"
#include "platform/vga.h"

// Bit 7 only says whether the last switch cleared the screen; the mode
// restored at the end clears it.
inline uint8_t console_video_mode() {
    return pc::bios_get_video_state().mode & static_cast<uint8_t>(~vga::MODE_KEEP_CONTENTS);
}

inline bool console_more_than_25_rows() {
    return pc::bios_data_byte(pc::BDA_ROWS_MINUS_ONE) + 1 > vga::TEXT_ROWS;
}

inline uint8_t console_attribute_at_cursor() {
    return pc::bios_read_char_attribute(pc::bios_get_video_state().page) >> 8;
}

inline void console_load_8x8_font() { pc::bios_load_8x8_font(); }
