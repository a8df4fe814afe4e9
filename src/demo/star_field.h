// The star field: 251 stars, each an offset (x, y) from the line of sight and
// a depth factor z, drawn at their offset scaled by z / 200 from the middle
// of the 320 x 200 frame.
#pragma once

#include <stdint.h>

constexpr int STAR_COUNT = 251;

constexpr int16_t CENTRE_COLUMN = 160;
constexpr int16_t CENTRE_ROW = 100;
constexpr int16_t SCREEN_WIDTH = 320;
constexpr int16_t SCREEN_HEIGHT = 200;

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
};

// The one field of the run, shared by the seeding and the star pass.
extern StarField star_field;

struct ScreenPosition {
    int16_t column;
    int16_t row;
};

// n / 200 rounded to the nearest integer, halves away from zero.
constexpr int32_t divide_by_200_rounded(int32_t n) {
    const int32_t magnitude = ((n < 0 ? -n : n) + 100) / 200;
    return n < 0 ? -magnitude : magnitude;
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
    return p.column >= 1 && p.column < SCREEN_WIDTH && p.row >= 1 && p.row < SCREEN_HEIGHT;
}

// Window offset of an on-frame position: 321..63,999.
constexpr uint16_t window_offset(ScreenPosition p) {
    return static_cast<uint16_t>(p.row * SCREEN_WIDTH + p.column);
}

// Called once at start-up, right after the random sequence is seeded: gives
// every star random start values (753 draws, x, y, z star after star) and
// every speed 0. Draws nothing; stars may start off the frame.
void seed_star_field();

// Called by the star pass only: erases star i's dot at its present position
// (whatever the byte holds), then gives it new x, y and a z in 200..299 from
// three draws. Its speed stays.
void respawn_star(int i);
