// The mode-13h window of the page's emulated PC: plain memory of the program,
// which paints it as RGBA for the page's canvas (web_services.cpp).
#pragma once

#include "emulated_pc/emulated_pc.h"

namespace web {

extern emulated_pc::Pc machine;

}  // namespace web

inline uint8_t window_read(uint16_t offset) { return web::machine.video_memory[offset]; }

inline void window_write(uint16_t offset, uint8_t value) {
    web::machine.video_memory[offset] = value;
}

inline void copy_to_window(uint16_t offset, const uint8_t* source, uint16_t count) {
    __builtin_memcpy(&web::machine.video_memory[offset], source, count);
}
