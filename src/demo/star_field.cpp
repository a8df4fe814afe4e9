/*
 * Holds the star field and gives stars their random starting values, at start-up and on respawn.
 * Both paths end in refresh_star(), which brings the cached position, speed factor and scaled
 * offsets back in line with x, y and z.
 */
#include "star_field.h"

#include "platform/platform.h"
#include "star_motion.h"

StarField star_field;

namespace {

int16_t random_offset() { return static_cast<int16_t>(random_below(100) - 50); }

}  // namespace

void seed_star_field() {
    for (int i = 0; i < STAR_COUNT; ++i) {
        Star& star = star_field.stars[i];
        star.x = random_offset();
        star.y = random_offset();
        star.z = static_cast<int16_t>(random_below(900) + 200);
        star_field.speeds[i] = 0;
        refresh_star(i);
    }
}

void refresh_star(int i) {
    const Star& star = star_field.stars[i];
    star_field.positions[i] = position_offset(project(star.x, star.y, star.z));
    star_field.speed_factors[i] = speed_factor(star.x, star.y);
    star_field.scaled_xs[i] = scaled_offset(star.x);
    star_field.scaled_ys[i] = scaled_offset(star.y);
}

void respawn_star(int i, uint16_t advance) {
    Star& star = star_field.stars[i];
    // Has to precede refresh_star(), which overwrites the old position; 0 means off the frame,
    // with nothing to erase.
    if (const uint16_t at = star_field.positions[i]) window_write(at, 0);
    star.x = random_offset();
    star.y = random_offset();
    star.z = static_cast<int16_t>(random_below(100) + 200 + advance);
    refresh_star(i);
}
