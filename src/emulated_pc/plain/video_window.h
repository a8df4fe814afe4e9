// The mode-13h window of a host with no machine of its own around the
// emulated PC (the page, the firmware application): the one Pc, plain memory
// of the program, read and written in place by the demo.
#pragma once

#include "emulated_pc/emulated_pc.h"

namespace emulated_pc {

// Powered off, and so in no room of the program's image, until the host
// switches it on (Pc::power_on) before anything else reaches it.
extern Pc machine;

}  // namespace emulated_pc

inline uint8_t window_read(uint16_t offset) { return emulated_pc::machine.video_memory[offset]; }

inline void window_write(uint16_t offset, uint8_t value) {
    emulated_pc::machine.video_memory[offset] = value;
}

inline void copy_to_window(uint16_t offset, const uint8_t* source, uint16_t count) {
    __builtin_memcpy(&emulated_pc::machine.video_memory[offset], source, count);
}
