// The star field: 251 stars, each an offset (x, y) from the line of sight and
// a depth factor z, drawn at their offset scaled by z / 200 from the middle
// of the 320 x 200 frame.
#pragma once

#include <stdint.h>

#include "platform/vga.h"

constexpr int STAR_COUNT = 251;

constexpr int16_t CENTRE_COLUMN = vga::SCREEN_WIDTH / 2;
constexpr int16_t CENTRE_ROW = vga::SCREEN_HEIGHT / 2;

// Between steps of the star pass: x and y in -50..49, z in 200..20000.
struct Star {
    int16_t x;
    int16_t y;
    int16_t z;
};

struct StarField {
    Star stars[STAR_COUNT];
    // speeds[i] is how much star i's z grows in its next step: 0..665.
    uint16_t speeds[STAR_COUNT];
    // Window offset of star i where it stands now, project(x, y, z), or 0
    // when that is off the frame. Kept with the star so that a step, which
    // computes the star's next position anyway, need not compute its
    // present one again.
    uint16_t positions[STAR_COUNT];
    // The offset part of star i's speed, 5 - |x y| / 500, fixed until the
    // star is respawned.
    uint8_t speed_factors[STAR_COUNT];
    // Star i's x and y scaled for its projection (scaled_offset), fixed
    // until the star is respawned, so that a step multiplies once per
    // coordinate.
    int32_t scaled_xs[STAR_COUNT];
    int32_t scaled_ys[STAR_COUNT];
};

// The one field of the run, shared by the seeding and the star pass.
extern StarField star_field;

struct ScreenPosition {
    int16_t column;
    int16_t row;
};

// 2^32 / 200, rounded up. n / 200 rounded to the nearest integer, halves
// away from zero, is n times this, plus 2^31, over 2^32 (a floor), for |n|
// up to 41 million: the rounding up adds 104 n / 200 / 2^32, under 1 / 200,
// too little to carry any other value over a whole number, but it lifts a
// positive half over one and keeps a negative half under. So the rounding
// needs no test of the sign, and the division is one multiplication.
constexpr int64_t TIMES_2_POW_32_OVER_200 = (int64_t{1} << 32) / 200 + 1;

// The rounded quotient from n * TIMES_2_POW_32_OVER_200, plus any whole
// number times 2^32: that number is added to the quotient.
constexpr int32_t unscale_rounded(int64_t scaled) {
    return static_cast<int32_t>((scaled + (int64_t{1} << 31)) >> 32);
}

// n / 200 rounded to the nearest integer, halves away from zero, for
// |n| <= 1,200,000: the rounding of every projection.
constexpr int32_t divide_by_200_rounded(int32_t n) {
    return unscale_rounded(n * TIMES_2_POW_32_OVER_200);
}

// A star's x or y (-50..49) times TIMES_2_POW_32_OVER_200; fits in 32 bits.
constexpr int32_t scaled_offset(int16_t offset) {
    return static_cast<int32_t>(offset * TIMES_2_POW_32_OVER_200);
}

// Where a star whose x and y scale to scaled_x and scaled_y (scaled_offset)
// stands at depth factor d (200..20,665): x d / 200 and y d / 200 rounded,
// from the middle. One 32 x 32-bit multiplication per coordinate, on the 386
// too. The results fit in 16 bits but may lie far off the frame.
constexpr ScreenPosition project_scaled(int32_t scaled_x, int32_t scaled_y, int32_t d) {
    // The middle less one goes in before the shift, where it costs nothing,
    // so that the quotient is what on_frame compares: column - 1, row - 1.
    constexpr int64_t LEFT_OF_CENTRE = int64_t{CENTRE_COLUMN - 1} << 32;
    constexpr int64_t ABOVE_CENTRE = int64_t{CENTRE_ROW - 1} << 32;
    return {static_cast<int16_t>(unscale_rounded(int64_t{scaled_x} * d + LEFT_OF_CENTRE) + 1),
            static_cast<int16_t>(unscale_rounded(int64_t{scaled_y} * d + ABOVE_CENTRE) + 1)};
}

// Where a star with offsets x, y (-50..49) stands at depth factor d
// (200..20,665). The same as project_scaled: x d times the scale is x times
// the scale, times d.
constexpr ScreenPosition project(int16_t x, int16_t y, int16_t d) {
    return project_scaled(scaled_offset(x), scaled_offset(y), d);
}

// Whether stars are drawn or erased at this position: never in column 0 or
// row 0, never off the 320 x 200 frame.
constexpr bool on_frame(ScreenPosition p) {
    // Unsigned, so that one comparison each also rejects 0 and negatives.
    return static_cast<uint16_t>(p.column - 1) < vga::SCREEN_WIDTH - 1 &&
           static_cast<uint16_t>(p.row - 1) < vga::SCREEN_HEIGHT - 1;
}

// Window offset of an on-frame position: 321..63,999.
constexpr uint16_t window_offset(ScreenPosition p) {
    return static_cast<uint16_t>(p.row * vga::SCREEN_WIDTH + p.column);
}

// The window offset of a position, or 0 (never on the frame) when it is off
// the frame.
constexpr uint16_t position_offset(ScreenPosition p) { return on_frame(p) ? window_offset(p) : 0; }

// Recomputes what is kept with star i (its position, speed factor and
// scaled offsets) after its x, y or z were set from outside the star pass
// (tests, tools).
void refresh_star(int i);

// Called once at start-up, right after the random sequence is seeded: gives
// every star random start values (753 draws, x, y, z star after star) and
// every speed 0. Draws nothing; stars may start off the frame.
void seed_star_field();

// Called by the star pass only: erases star i's dot at its present position
// (whatever the byte holds), then gives it new x, y and a z in 200..299 from
// three draws, that z moved on by `advance` (at most 665), and keeps its new
// position. Its speed stays.
void respawn_star(int i, uint16_t advance = 0);
