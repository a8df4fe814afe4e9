// Numbers of the PC's VGA adapter, its video BIOS and the keyboard BIOS that
// every machine here shares: the emulated one, real DOS and the page.
#pragma once

#include <stdint.h>

namespace vga {

// The DAC: an entry's index on the write or read side, then its red, green
// and blue through the data port, the index stepping on after each blue.
constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr unsigned DAC_ENTRIES = 256;
// The whole DAC as read back: red, green, blue of each entry, 6-bit levels.
constexpr unsigned DAC_BYTES = DAC_ENTRIES * 3;

// Mode 13h's window: 64 KiB at segment A000h, of which the first
// SCREEN_WIDTH x SCREEN_HEIGHT bytes are shown.
constexpr uint16_t WINDOW_SEGMENT = 0xA000;
constexpr unsigned WINDOW_BYTES = 0x10000;

constexpr uint8_t MODE_TEXT_80X25 = 0x03;
constexpr uint8_t MODE_320X200_256 = 0x13;
// Bit 7 of a mode number asks the BIOS to keep the screen's contents.
constexpr uint8_t MODE_KEEP_CONTENTS = 0x80;

constexpr int TEXT_ROWS = 25;
// 400 scan lines of 8 x 8 characters, once the 8 x 8 set is loaded.
constexpr int TEXT_ROWS_8X8 = 50;
constexpr int TEXT_COLUMNS = 80;
// Modes 0 and 1 have 40 columns.
constexpr int TEXT_COLUMNS_40 = 40;
constexpr int text_columns(uint8_t mode) { return mode <= 1 ? TEXT_COLUMNS_40 : TEXT_COLUMNS; }
// Bit 7 of a text attribute: blink (or a bright background), not a colour to
// write with.
constexpr uint8_t ATTRIBUTE_BLINK = 0x80;
// Light grey on black: a text mode's cells after a switch.
constexpr uint8_t DEFAULT_TEXT_ATTRIBUTE = 0x07;

// Mode 13h: one byte per pixel, row after row from the top-left.
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
static_assert(SCREEN_WIDTH * SCREEN_HEIGHT <= WINDOW_BYTES, "the frame fits the window");

// A VGA monitor shows mode 13h's frame at 4:3, so each pixel is 5 wide by 6
// high.
constexpr int PIXEL_ASPECT_WIDTH = 5, PIXEL_ASPECT_HEIGHT = 6;
constexpr int PICTURE_ASPECT_WIDTH = 4, PICTURE_ASPECT_HEIGHT = 3;
static_assert(SCREEN_WIDTH * PIXEL_ASPECT_WIDTH * PICTURE_ASPECT_HEIGHT ==
                  SCREEN_HEIGHT * PIXEL_ASPECT_HEIGHT * PICTURE_ASPECT_WIDTH,
              "the pixel's shape makes the picture's");

// Frames per second of mode 13h on a VGA monitor: the pace at which the
// emulated machines show the demo.
constexpr double REFRESH_HZ = 70.086;

// The keyboard BIOS's word for the Enter key (scan code 1Ch, CR): what
// front ends type when only a keystroke matters.
constexpr uint16_t ENTER_KEYSTROKE = 0x1C0D;
// What the keyboard BIOS stores after Ctrl-Break.
constexpr uint16_t CTRL_BREAK_KEYSTROKE = 0x0000;
// The page's word for a key without a character of its own (Enter, Escape,
// an arrow): not 0, which is Ctrl-Break's.
constexpr uint16_t NO_CHARACTER_KEYSTROKE = 0x0100;
// The BIOS's keyboard buffer is a ring of 16 words, one always free.
constexpr unsigned KEYBOARD_BUFFER_WORDS = 16;
constexpr unsigned KEYBOARD_BUFFER_CAPACITY = KEYBOARD_BUFFER_WORDS - 1;

// Text modes 0..3 and 7; everything else is graphics.
constexpr bool is_text_mode(uint8_t mode) { return mode <= 3 || mode == 7; }

}  // namespace vga
