/*
 * Turns 0xRRGGBB colours into SGR parameters, picking the closest palette entry by squared
 * distance where the depth is below true colour. The 16-colour search measures against the PC's
 * text palette in ANSI order, and its filter lets callers rule candidates out. No state is kept
 * between calls.
 */
#include "terminal_colours.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "front_end/colour_distance.h"
#include "front_end/rgb.h"

namespace desktop {

namespace {

// The xterm 256-colour cube's levels.
constexpr std::array<int, 6> CUBE_LEVELS = {0, 95, 135, 175, 215, 255};
// A terminal's 16 colours in ANSI order (red is 1, blue 4), as the PC's
// text modes show them.
constexpr std::array<int, 8> PC_COLOUR_OF_ANSI = {0, 4, 2, 6, 1, 5, 3, 7};

int nearest_cube_level(int v) {
    int best = 0;
    // The strict comparison leaves a tie with the lower level: 115 lies 20 from both 95 and 135
    // and gives index 1.
    for (int i = 1; i < 6; ++i)
        if (std::abs(CUBE_LEVELS[i] - v) < std::abs(CUBE_LEVELS[best] - v)) best = i;
    return best;
}

}  // namespace

uint32_t ansi_colour(int i) {
    // The table reorders within eight colours and i / 8 * 8 keeps the bright half, so ANSI 9 reads
    // entry 4 + 8 = 12. `i` must be 0 to 15.
    return pc::TEXT_COLOURS[static_cast<size_t>(PC_COLOUR_OF_ANSI[i % 8] + i / 8 * 8)];
}

int brightness(uint32_t rgb) {
    return 299 * static_cast<int>(rgb >> 16 & 0xFF) + 587 * static_cast<int>(rgb >> 8 & 0xFF) +
           114 * static_cast<int>(rgb & 0xFF);
}

int nearest_ansi(uint32_t rgb, const std::function<bool(int)>& allowed) {
    int best = -1;
    for (int i = 0; i < 16; ++i)
        if (allowed(i) && (best < 0 || pc::squared_distance(rgb, ansi_colour(i)) <
                                           pc::squared_distance(rgb, ansi_colour(best))))
            best = i;
    return best;
}

uint32_t shown_in_16(uint32_t rgb) {
    if (rgb == BLACK) return BLACK;
    // Fifteen candidates remain, so the search cannot return -1, which would be a bad index for
    // ansi_colour.
    return ansi_colour(nearest_ansi(rgb, [](int i) { return i != 0; }));
}

std::string colour_parameters(uint32_t rgb, ColourDepth depth, bool background) {
    const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    switch (depth) {
        case ColourDepth::true_colour:
            return std::string(background ? "48;2;" : "38;2;") + std::to_string(r) + ';' +
                   std::to_string(g) + ';' + std::to_string(b);
        case ColourDepth::palette_256: {
            const int cr = nearest_cube_level(r), cg = nearest_cube_level(g),
                      cb = nearest_cube_level(b);
            int index = 16 + 36 * cr + 6 * cg + cb;
            const uint32_t cube = static_cast<uint32_t>(CUBE_LEVELS[cr] << 16 |
                                                        CUBE_LEVELS[cg] << 8 | CUBE_LEVELS[cb]);
            // Grey levels run from 8 to 238 in tens, and the + 5 rounds to the nearest: an average
            // of 100 gives step 9, level 98, index 241.
            const int grey_step = std::clamp(((r + g + b) / 3 - 8 + 5) / 10, 0, 23);
            const auto grey_level = static_cast<uint32_t>(8 + 10 * grey_step);
            if (pc::squared_distance(rgb, grey_level * 0x010101u) < pc::squared_distance(rgb, cube))
                index = 232 + grey_step;
            return std::string(background ? "48;5;" : "38;5;") + std::to_string(index);
        }
        case ColourDepth::ansi_16: {
            const int best = nearest_ansi(rgb, [](int) { return true; });
            // Bright colours sit 60 above the plain ones: ANSI 9 as a background is 40 + 60 + 1 =
            // 101.
            const int base = (background ? 40 : 30) + (best >= 8 ? 60 : 0);
            return std::to_string(base + best % 8);
        }
    }
    return "";
}

}  // namespace desktop
