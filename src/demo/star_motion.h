// The star pass: once per frame every star is erased, moved outward, drawn
// in a colour by its depth and given its next speed.
#pragma once

#include <stdint.h>

// Called once per frame by the frame loop, before the logo is drawn: steps
// stars 0..250 in order, each step seeing what the earlier ones wrote.
void move_stars();

// One star's step: erase, advance, draw or respawn, set the next speed.
void step_star(int i);

// Colour index of a star drawn at depth z (200..20000): 7 at 200..299, one
// more every 150, never above 31.
constexpr uint8_t star_colour(int z) {
    const unsigned colour = static_cast<unsigned>(z) / 150 + 6;
    return static_cast<uint8_t>(colour > 31 ? 31 : colour);
}

// The speed of a star at depth z with offsets x, y: about z / 30 near the
// axes, less towards the corners of the offset square, 0 at x = y = -50.
constexpr uint8_t speed_factor(int x, int y) {
    const int xy = x * y;
    return static_cast<uint8_t>(5 - static_cast<unsigned>(xy < 0 ? -xy : xy) / 500);
}
constexpr uint16_t star_speed(int x, int y, int z) {
    return static_cast<uint16_t>(speed_factor(x, y) * (static_cast<unsigned>(z) / 150));
}
