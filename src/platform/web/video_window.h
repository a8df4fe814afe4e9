// The mode-13h window of the page's machine: plain memory of the program,
// which paints it as RGBA for the page's canvas (web_services.cpp).
#pragma once

#include <stdint.h>

namespace web {

extern uint8_t video_memory[0x10000];

}  // namespace web

inline uint8_t window_read(uint16_t offset) { return web::video_memory[offset]; }

inline void window_write(uint16_t offset, uint8_t value) { web::video_memory[offset] = value; }

inline void copy_to_window(uint16_t offset, const uint8_t* source, uint16_t count) {
    __builtin_memcpy(&web::video_memory[offset], source, count);
}
