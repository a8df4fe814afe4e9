// The demo's colours: a blue-grey ramp from light (1) to dark (14) for the
// logo and the stars, white at 15, and black for the background and 16..46.
#pragma once

#include <stdint.h>

constexpr int PALETTE_ENTRIES = 16;

// Red, green, blue as 6-bit DAC levels. Row 0's grey never shows: the load
// turns entry 0 black as its last step.
constexpr uint8_t PALETTE_TABLE[PALETTE_ENTRIES][3] = {
    {60, 60, 60}, {56, 56, 60}, {52, 56, 60}, {52, 52, 60}, {48, 52, 60}, {48, 48, 60},
    {44, 48, 60}, {40, 44, 56}, {36, 40, 52}, {32, 36, 48}, {28, 32, 44}, {24, 28, 40},
    {20, 24, 36}, {16, 20, 32}, {12, 16, 28}, {63, 63, 63},
};

// Highest entry the load sets; stars in 16..31 are drawn black.
constexpr int LAST_PROGRAMMED_ENTRY = 46;

// Called once at start-up, after the switch to mode 13h: programs DAC
// entries 0..46 one call each, then entry 0 again as black. Entries 47..255
// keep what the mode switch gave them; the window is not touched.
void load_palette();
