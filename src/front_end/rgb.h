// How the emulated PC's colours reach a modern display: shared by the front
// ends that present the machine (the window, the capture tool). A DAC
// entry's own colour is dac_colour.h's, which the page's program shares.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "emulated_pc/dac_colour.h"

namespace pc {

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
