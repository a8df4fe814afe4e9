#include "star_motion.h"

#include "platform.h"
#include "star_field.h"

namespace {

constexpr int FAR_LIMIT_Z = 20000;
// Bytes up to this value are taken for star dots (or logo pixels) and
// erased; anything above is left alone.
constexpr uint8_t ERASABLE_MAX = 31;

}  // namespace

void step_star(int i) {
    Star& star = star_field.stars[i];
    const int speed = star_field.speeds[i];

    const ScreenPosition before = project(star.x, star.y, star.z);
    if (on_frame(before)) {
        const uint16_t offset = window_offset(before);
        if (window_read(offset) <= ERASABLE_MAX) window_write(offset, 0);
    }

    const ScreenPosition after = project(star.x, star.y, static_cast<int16_t>(star.z + speed));
    if (!on_frame(after)) {
        respawn_star(i);
    } else {
        const uint16_t offset = window_offset(after);
        if (window_read(offset) == 0) window_write(offset, star_colour(star.z));
    }

    star.z = static_cast<int16_t>(star.z + speed);
    if (star.z > FAR_LIMIT_Z) respawn_star(i);

    star_field.speeds[i] = star_speed(star.x, star.y, star.z);
}

void move_stars() {
    for (int i = 0; i < STAR_COUNT; ++i) step_star(i);
}
