// Numbers of the PC's VGA adapter and video BIOS that every machine here
// shares: the emulated one, real DOS and the page.
#pragma once

#include <stdint.h>

namespace vga {

// The DAC: an entry's index on the write or read side, then its red, green
// and blue through the data port, the index stepping on after each blue.
constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;

constexpr uint8_t MODE_TEXT_80X25 = 0x03;
constexpr uint8_t MODE_320X200_256 = 0x13;
// Bit 7 of a mode number asks the BIOS to keep the screen's contents.
constexpr uint8_t MODE_KEEP_CONTENTS = 0x80;

constexpr int TEXT_ROWS = 25;

// Mode 13h: one byte per pixel, row after row from the top-left.
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;

// Frames per second of mode 13h on a VGA monitor: the pace at which the
// emulated machines show the demo.
constexpr double REFRESH_HZ = 70.086;

// Text modes 0..3 and 7; everything else is graphics.
constexpr bool is_text_mode(uint8_t mode) { return mode <= 3 || mode == 7; }

}  // namespace vga
