#include "star_motion.h"

#include "platform.h"
#include "star_field.h"

namespace {

constexpr int FAR_LIMIT_Z = 20000;
// Bytes up to this value are taken for star dots (or logo pixels) and
// erased; anything above is left alone.
constexpr uint8_t ERASABLE_MAX = 31;

// The six stages of a step. Inline into the frame's loop: this is where a
// frame's time goes.
inline void step(int i) {
    Star& star = star_field.stars[i];
    const int speed = star_field.speeds[i];

    // Erase: where the star stands now, which is where its last step drew it.
    if (const uint16_t before = star_field.positions[i]) {
        if (window_read(before) <= ERASABLE_MAX) window_write(before, 0);
    }

    const auto d = static_cast<int16_t>(star.z + speed);
    const ScreenPosition after = project(star.x, star.y, d);
    if (!on_frame(after)) {
        // Left the frame: back near the middle, nothing drawn, and on by the
        // old speed from there (z at most 964, so never past the far limit).
        respawn_star(i);
        star.z = static_cast<int16_t>(star.z + speed);
        refresh_star(i);
    } else {
        const uint16_t offset = window_offset(after);
        if (window_read(offset) == 0) window_write(offset, star_colour(star.z));
        star.z = d;
        star_field.positions[i] = offset;
        // Past the far limit: the dot just drawn goes with the respawn.
        if (star.z > FAR_LIMIT_Z) respawn_star(i);
    }

    star_field.speeds[i] =
        static_cast<uint16_t>(star_field.speed_factors[i] * (static_cast<unsigned>(star.z) / 150));
}

}  // namespace

void step_star(int i) { step(i); }

void move_stars() {
    for (int i = 0; i < STAR_COUNT; ++i) step(i);
}
