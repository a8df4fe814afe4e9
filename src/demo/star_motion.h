// The star pass: once per frame every star is erased, moved outward, drawn
// in a colour by its depth and given its next speed.
#pragma once

#include <stdint.h>

// Called once per frame by the frame loop, before the logo is drawn: steps
// stars 0..250 in order, each step seeing what the earlier ones wrote.
void move_stars();

// One star's step: erase, advance, draw or respawn, set the next speed.
void step_star(int i);

// The brightest star colour index. It is also the largest byte the star
// pass erases: every star dot and logo pixel is at most this, so whatever
// is above it was not drawn by the demo and is left alone.
constexpr uint8_t STAR_COLOUR_MAX = 31;

// Colour index of a star drawn at depth z (200..20000): 7 at 200..299, one
// more every 150, never above STAR_COLOUR_MAX.
constexpr uint8_t star_colour(int z) {
    // The cap is tested on z, before the division: nearly every dot drawn
    // is nearer than that, and for them the test is all the cap costs.
    constexpr int BRIGHTEST_FROM_Z = (STAR_COLOUR_MAX - 6) * 150;
    return static_cast<uint8_t>(z >= BRIGHTEST_FROM_Z ? STAR_COLOUR_MAX
                                                      : static_cast<unsigned>(z) / 150 + 6);
}

// The offset part of a star's speed, fixed until it is respawned: 5 near
// the axes, less towards the corners of the offset square, 0 at
// x = y = -50.
constexpr uint8_t speed_factor(int x, int y) {
    const int xy = x * y;
    return static_cast<uint8_t>(5 - static_cast<unsigned>(xy < 0 ? -xy : xy) / 500);
}
// How much a star's z grows in its next step, from its speed factor and its
// depth z: about z / 30 near the axes.
constexpr uint16_t speed_at(uint8_t factor, int z) {
    return static_cast<uint16_t>(factor * (static_cast<unsigned>(z) / 150));
}
constexpr uint16_t star_speed(int x, int y, int z) { return speed_at(speed_factor(x, y), z); }
