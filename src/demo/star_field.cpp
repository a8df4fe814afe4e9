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
    }
}

void respawn_star(int i) {
    Star& star = star_field.stars[i];
    const ScreenPosition at = project(star.x, star.y, star.z);
    if (on_frame(at)) window_write(window_offset(at), 0);
    star.x = random_offset();
    star.y = random_offset();
    star.z = static_cast<int16_t>(random_below(100) + 200);
}
