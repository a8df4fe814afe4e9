// The cost of one frame (star pass and logo) on the host, after the field has
// filled, and of its two parts.
#include <benchmark/benchmark.h>

#include "logo.h"
#include "machine.h"
#include "program.h"
#include "star_field.h"
#include "star_motion.h"

namespace {

constexpr int WARM_UP_FRAMES = 3000;

void steady_field() {
    pc::machine().reset();
    pc::machine().set_mode(vga::MODE_320X200_256);
    set_random_state(0x12345678);
    seed_star_field();
    begin_animation();
    for (int i = 0; i < WARM_UP_FRAMES; ++i) draw_frame();
}

void frame(benchmark::State& state) {
    steady_field();
    for (auto _ : state) {
        draw_frame();
        benchmark::DoNotOptimize(pc::video_memory[0]);
    }
}
BENCHMARK(frame);

void star_pass(benchmark::State& state) {
    steady_field();
    for (auto _ : state) {
        move_stars();
        benchmark::DoNotOptimize(pc::video_memory[0]);
    }
}
BENCHMARK(star_pass);

void logo(benchmark::State& state) {
    steady_field();
    for (auto _ : state) {
        draw_logo();
        benchmark::DoNotOptimize(pc::video_memory[0]);
    }
}
BENCHMARK(logo);

}  // namespace

BENCHMARK_MAIN();
