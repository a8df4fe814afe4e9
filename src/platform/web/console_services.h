// The console's start-up services on the page (see console.h): the page
// starts, and stays, in 80 x 25 text until the switch to mode 13h.
#pragma once

#include "console.h"
#include "vga.h"

inline uint8_t console_video_mode() { return vga::MODE_TEXT_80X25; }
inline bool console_more_than_25_rows() { return false; }
inline uint8_t console_attribute_at_cursor() { return vga::DEFAULT_TEXT_ATTRIBUTE; }
inline void console_load_8x8_font() {}
