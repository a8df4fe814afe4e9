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

}  // namespace pc
