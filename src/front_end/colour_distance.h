// How far apart two colours are, for showing each of the PC's colours as
// the nearest of the fewer that an output has (a terminal's palettes, a
// sixel image's colour registers).
#pragma once

#include <cstdint>

namespace pc {

// The squared distance between two 0xRRGGBB colours, summed over red,
// green and blue, each an 8-bit level; bits above the 24 are ignored.
// Comparisons between distances are what it is for: the nearest of a set
// is the one with the smallest.
constexpr int squared_distance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        sum += d * d;
    }
    return sum;
}

}  // namespace pc
