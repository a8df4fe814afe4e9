// A DAC entry as a display's colour, the one way every front end makes it
// (rgb.h for the host's, the page's program for its canvas). Freestanding.
#pragma once

#include <stdint.h>

namespace pc {

// A 6-bit DAC level as an 8-bit channel: 0 stays 0 and 63 becomes 255, with
// the top bits repeated below so that the steps are even.
constexpr uint8_t dac_level_to_8bit(uint8_t level) {
    return static_cast<uint8_t>(level << 2 | level >> 4);
}

// The text modes' 16 colours (as 0xRRGGBB), by attribute nibble.
constexpr uint32_t TEXT_COLOURS[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// A DAC entry as an opaque 0xAARRGGBB pixel.
constexpr uint32_t dac_to_argb(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | uint32_t{dac_level_to_8bit(red)} << 16 |
           uint32_t{dac_level_to_8bit(green)} << 8 | dac_level_to_8bit(blue);
}

// A DAC entry as an opaque pixel whose bytes in a little-endian machine's
// memory are red, green, blue, alpha: a canvas's ImageData (0xAABBGGRR).
constexpr uint32_t dac_to_rgba_bytes(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | uint32_t{dac_level_to_8bit(blue)} << 16 |
           uint32_t{dac_level_to_8bit(green)} << 8 | dac_level_to_8bit(red);
}

}  // namespace pc
