// The mode-13h window of the emulated PC: plain memory, read and written in
// place by the demo and presented by whichever front end runs the machine.
#pragma once

#include <stdint.h>
#include <string.h>

namespace pc {

constexpr unsigned VIDEO_MEMORY_BYTES = 0x10000;

// The 64 KiB at segment A000h.
extern uint8_t video_memory[VIDEO_MEMORY_BYTES];

}  // namespace pc

inline uint8_t window_read(uint16_t offset) { return pc::video_memory[offset]; }

inline void window_write(uint16_t offset, uint8_t value) { pc::video_memory[offset] = value; }

inline void copy_to_window(uint16_t offset, const uint8_t* source, uint16_t count) {
    memcpy(&pc::video_memory[offset], source, count);
}
