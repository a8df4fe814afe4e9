#include "star_field.h"

#include "platform.h"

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
        update_star_position(i);
    }
}

void update_star_position(int i) {
    const Star& star = star_field.stars[i];
    star_field.positions[i] = position_offset(project(star.x, star.y, star.z));
}

void respawn_star(int i) {
    Star& star = star_field.stars[i];
    if (const uint16_t at = star_field.positions[i]) window_write(at, 0);
    star.x = random_offset();
    star.y = random_offset();
    star.z = static_cast<int16_t>(random_below(100) + 200);
    update_star_position(i);
}
