// How the emulated PC's colours reach a modern display: shared by the front
// ends that present the machine (the window, the capture tool).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

// A 6-bit DAC level as an 8-bit channel: 0 stays 0 and 63 becomes 255, with
// the top bits repeated below so that the steps are even.
constexpr uint8_t dac_level_to_8bit(uint8_t level) {
    return static_cast<uint8_t>(level << 2 | level >> 4);
}

// A DAC entry as an opaque 0xAARRGGBB pixel.
constexpr uint32_t dac_to_argb(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | uint32_t{dac_level_to_8bit(red)} << 16 |
           uint32_t{dac_level_to_8bit(green)} << 8 | dac_level_to_8bit(blue);
}

// Every DAC entry as an opaque 0xAARRGGBB pixel: `dac` is any array of
// entries with red, green and blue 6-bit levels (the machine's DacPalette).
template <typename Dac>
std::array<uint32_t, 256> dac_palette_to_argb(const Dac& dac) {
    std::array<uint32_t, 256> argb{};
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = dac_to_argb(dac[i].red, dac[i].green, dac[i].blue);
    return argb;
}

// The text modes' 16 colours (as 0xRRGGBB), by attribute nibble.
constexpr std::array<uint32_t, 16> TEXT_COLOURS = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace pc
