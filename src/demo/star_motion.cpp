#include "star_motion.h"

#include "logo.h"
#include "platform/platform.h"
#include "star_field.h"

namespace {

constexpr int FAR_LIMIT_Z = 20000;
static_assert(star_colour(FAR_LIMIT_Z) == STAR_COLOUR_MAX);
// The erase below takes logo pixels as well as star dots.
static_assert(sizeof logo_art::LEGEND - 2 <= STAR_COLOUR_MAX, "a logo index above the erasable");

// The six stages of a step. Inline into the one loop below: this is where a
// frame's time goes.
inline void step(int i) {
    Star& star = star_field.stars[i];
    const int speed = star_field.speeds[i];

    // Erase at the star's present position whatever demo pixel is there.
    // Usually that is this star's own dot, but after a respawn, or when its
    // last draw was held back by a byte already set, it is another star's
    // dot or a logo pixel (the logo is drawn again every frame).
    if (const uint16_t before = star_field.positions[i]) {
        if (window_read(before) <= STAR_COLOUR_MAX) window_write(before, 0);
    }

    // Plain ints: z + speed is at most 20,665, so nothing wraps.
    const int z = star.z;
    const int d = z + speed;
    const ScreenPosition after =
        project_scaled(star_field.scaled_xs[i], star_field.scaled_ys[i], d);
    if (!on_frame(after)) {
        // Left the frame: back near the middle, nothing drawn, and on by the
        // old speed from there (z at most 964, so never past the far limit).
        respawn_star(i, static_cast<uint16_t>(speed));
    } else {
        const uint16_t offset = window_offset(after);
        if (window_read(offset) == 0) window_write(offset, star_colour(z));
        star.z = static_cast<int16_t>(d);
        star_field.positions[i] = offset;
        // Past the far limit: the dot just drawn goes with the respawn.
        if (star.z > FAR_LIMIT_Z) respawn_star(i);
    }

    star_field.speeds[i] = speed_at(star_field.speed_factors[i], star.z);
}

// Stars first..end - 1 in order. The one place that steps stars, so that
// the step is inlined here alone: a build made for size calls a step it has
// twice, and the call and its register saves cost a 386 a sixth of the
// frame. Never inlined itself, or the step would have two callers again.
[[gnu::noinline]] void step_stars(int first, int end) {
    for (int i = first; i < end; ++i) step(i);
}

}  // namespace

void step_star(int i) { step_stars(i, i + 1); }

void move_stars() { step_stars(0, STAR_COUNT); }
