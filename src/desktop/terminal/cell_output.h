// What the terminal painters write alike: the cursor's moves, a screen
// cleared to black, a DAC entry as a terminal's colour.
#pragma once

#include <cstdint>
#include <string>

#include "emulated_pc/host/machine.h"
#include "front_end/rgb.h"

namespace desktop {

constexpr char CLEAR_IN_BLACK[] = "\033[0;40m\033[2J";

// A DAC entry as 0xRRGGBB.
inline uint32_t rgb_of(const pc::DacColor& c) {
    return pc::dac_to_argb(c.red, c.green, c.blue) & 0xFFFFFF;
}

// Cursor to a 0-based cell.
inline void move_to(std::string& out, int row, int column) {
    out += "\033[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(column + 1);
    out += 'H';
}

}  // namespace desktop
