// The console's start-up services on the page (see console.h): the page
// starts, and stays, in 80 x 25 text until the switch to mode 13h.
#pragma once

#include "vga.h"

namespace web {

// Whether Ctrl-Break reaches the program's handler (interrupt 1Bh hooked):
// from init_console until the program's exit gives the vector back.
extern bool ctrl_break_hooked;

}  // namespace web

inline uint8_t console_video_mode() { return vga::MODE_TEXT_80X25; }
inline bool console_more_than_25_rows() { return false; }
inline uint8_t console_attribute_at_cursor() { return vga::DEFAULT_TEXT_ATTRIBUTE; }
inline void console_load_8x8_font() {}
inline void console_hook_ctrl_break() { web::ctrl_break_hooked = true; }
