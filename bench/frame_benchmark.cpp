// The cost of one frame (star pass and logo) on the host, after the field has
// filled, and of its two parts.
#include <benchmark/benchmark.h>

#include "logo.h"
#include "machine.h"
#include "platform.h"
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

// `work` run again and again on a filled field.
template <void (*work)()>
void after_warm_up(benchmark::State& state) {
    steady_field();
    for (auto _ : state) {
        work();
        benchmark::DoNotOptimize(pc::machine().video_memory[0]);
    }
}

BENCHMARK(after_warm_up<draw_frame>)->Name("frame");
BENCHMARK(after_warm_up<move_stars>)->Name("star_pass");
BENCHMARK(after_warm_up<draw_logo>)->Name("logo");

}  // namespace

BENCHMARK_MAIN();
