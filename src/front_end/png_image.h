// The PC's frame as an indexed PNG with the DAC's colours: the capture
// tool's --png and the kitty terminal's frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "emulated_pc/host/machine.h"

namespace front_end {

// How hard to compress: the capture tool's files are kept, a terminal's
// frames are gone in a moment.
enum class PngEffort { small, fast };

// Encodes the visible 320 x 200 frame of `window` through `dac`, each
// screen pixel a block of block_width x block_height, handing the file's
// bytes to `sink` as they come. The pHYs chunk gives the pixel shape that
// makes the picture 4:3 (or square when the blocks are 5 x 6). The sink
// returns false when it cannot take the bytes, which ends the encoding; it
// must not throw, as libpng is C. False when libpng or the sink fails; what
// reached the sink is then to be thrown away.
bool encode_png(const uint8_t* window, const pc::DacPalette& dac, int block_width, int block_height,
                PngEffort effort,
                const std::function<bool(const uint8_t* data, size_t bytes)>& sink);

// Any indexed picture (`pixels`: width x height indices into `dac`, row by
// row) as a PNG with square pixels; the sink as for encode_png.
bool encode_indexed_png(const uint8_t* pixels, int width, int height, const pc::DacPalette& dac,
                        const std::function<bool(const uint8_t* data, size_t bytes)>& sink);

}  // namespace front_end
