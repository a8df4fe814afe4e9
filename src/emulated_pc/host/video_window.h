// The mode-13h window of the emulated PC on a host: the machine's own memory,
// read and written in place by the demo and presented by whichever front end
// runs it.
#pragma once

#include <string.h>

#include "emulated_pc/host/machine.h"

inline uint8_t window_read(uint16_t offset) { return pc::the_machine.video_memory[offset]; }

inline void window_write(uint16_t offset, uint8_t value) {
    pc::the_machine.video_memory[offset] = value;
}

inline void copy_to_window(uint16_t offset, const uint8_t* source, uint16_t count) {
    memcpy(&pc::the_machine.video_memory[offset], source, count);
}
