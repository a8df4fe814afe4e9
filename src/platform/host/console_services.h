// The console's start-up services on the emulated PC (see console.h).
#pragma once

#include "console.h"
#include "machine.h"

inline uint8_t console_video_mode() { return pc::machine().mode; }

inline bool console_more_than_25_rows() { return pc::machine().text_rows > vga::TEXT_ROWS; }

inline uint8_t console_attribute_at_cursor() { return pc::machine().cell_at_cursor().attribute; }

inline void console_load_8x8_font() { pc::machine().load_8x8_font(); }
