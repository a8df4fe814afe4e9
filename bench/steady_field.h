// Where every benchmark of the host's frame starts: a field that has filled,
// so that a frame costs what it goes on costing for the rest of a run.
#pragma once

#include "demo/program.h"
#include "demo/star_field.h"
#include "emulated_pc/host/machine.h"
#include "platform/platform.h"

// Frames after which the field has filled.
constexpr int WARM_UP_FRAMES = 3000;

// The emulated PC in mode 13h, the field seeded from a fixed state and
// WARM_UP_FRAMES frames drawn: the same field every time.
inline void start_steady_field() {
    pc::machine().reset();
    pc::machine().set_mode(vga::MODE_320X200_256);
    set_random_state(0x12345678);
    seed_star_field();
    begin_animation();
    for (int i = 0; i < WARM_UP_FRAMES; ++i) draw_frame();
}
