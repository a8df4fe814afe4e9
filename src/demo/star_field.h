// The star field: 251 stars, each an offset (x, y) from the line of sight and
// a depth factor z, drawn at their offset scaled by z / 200 from the middle
// of the 320 x 200 frame.
#pragma once

#include <stdint.h>

#include "vga.h"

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
};

// The one field of the run, shared by the seeding and the star pass.
extern StarField star_field;

struct ScreenPosition {
    int16_t column;
    int16_t row;
};

// n / 200 rounded to the nearest integer, halves away from zero, for
// |n| <= 1,200,000. Worked as n times 2^38 / 200, plus a half, over 2^38,
// with 2^38 / 200 rounded up: that rounding adds 56 n / 2^38 / 200, under
// 1 / 1,000 of a step in this range, too little to carry any other value
// over a whole number, but it lifts a positive half over one and keeps a
// negative half under, which is rounding away from zero with no test of the
// sign. One multiplication and two shifts, signed, on every target.
constexpr int64_t TIMES_2_POW_38_OVER_200 = (int64_t{1} << 38) / 200 + 1;
constexpr int32_t divide_by_200_rounded(int32_t n) {
    // The top 32 bits of the product (arithmetic shifts: floors), then the
    // half (2^37) and the remaining 2^6.
    const auto top = static_cast<int32_t>(n * TIMES_2_POW_38_OVER_200 >> 32);
    return (top + 32) >> 6;
}

// Where a star with offsets x, y (-50..49) stands at depth factor d
// (200..20,665). The products need 32 bits; the results fit in 16 but may lie
// far off the frame.
constexpr ScreenPosition project(int16_t x, int16_t y, int16_t d) {
    return {static_cast<int16_t>(divide_by_200_rounded(int32_t{x} * d) + CENTRE_COLUMN),
            static_cast<int16_t>(divide_by_200_rounded(int32_t{y} * d) + CENTRE_ROW)};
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

// Recomputes what is kept with star i (its position and speed factor) after
// its x, y or z were set from outside the star pass (tests, tools).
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
