// The VGA BIOS's palette after a switch to mode 13h: the 16 EGA colours, 16
// greys, 216 entries of a hue wheel in three saturations and three
// brightnesses, and 8 blacks. Freestanding, for every emulated machine.
#pragma once

#include <stdint.h>

struct VgaPalette {
    uint8_t levels[256][3];  // red, green, blue, 6-bit
};

constexpr VgaPalette default_vga_palette_levels() {
    constexpr uint8_t GREYS[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // One edge of the hue wheel, from the low level to the high, for each
    // brightness (bright, dim, dark) and saturation (high, medium, low).
    constexpr uint8_t WHEEL_STEPS[3][3][5] = {
        {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
        {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
        {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}},
    };
    VgaPalette p{};
    auto set = [&p](int i, int r, int g, int b) {
        p.levels[i][0] = static_cast<uint8_t>(r);
        p.levels[i][1] = static_cast<uint8_t>(g);
        p.levels[i][2] = static_cast<uint8_t>(b);
    };
    for (int i = 0; i < 16; ++i) {
        // EGA colours: bit 0 blue, 1 green, 2 red at 42, bit 3 adds 21; brown
        // (6) has its green halved.
        const int bright = (i & 8) ? 21 : 0;
        const int g = (i == 6) ? 21 : ((i & 2) ? 42 : 0) + bright;
        set(i, ((i & 4) ? 42 : 0) + bright, g, ((i & 1) ? 42 : 0) + bright);
        set(16 + i, GREYS[i], GREYS[i], GREYS[i]);
    }
    int entry = 32;
    for (const auto& brightness : WHEEL_STEPS) {
        for (const auto& s : brightness) {
            const int lo = s[0], hi = s[4];
            // Blue to magenta to red to yellow to green to cyan and back.
            for (int k = 0; k < 4; ++k) set(entry++, s[k], lo, hi);
            for (int k = 0; k < 4; ++k) set(entry++, hi, lo, s[4 - k]);
            for (int k = 0; k < 4; ++k) set(entry++, hi, s[k], lo);
            for (int k = 0; k < 4; ++k) set(entry++, s[4 - k], hi, lo);
            for (int k = 0; k < 4; ++k) set(entry++, lo, hi, s[k]);
            for (int k = 0; k < 4; ++k) set(entry++, lo, s[4 - k], hi);
        }
    }
    return p;  // 248..255 stay black
}

inline constexpr VgaPalette DEFAULT_VGA_PALETTE = default_vga_palette_levels();
