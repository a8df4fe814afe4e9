// The cost of one frame (star pass and logo) on the host, after the field has
// filled, and of its two parts.
#include <benchmark/benchmark.h>

#include "demo/logo.h"
#include "demo/star_motion.h"
#include "steady_field.h"

namespace {

// `work` run again and again on a filled field.
template <void (*work)()>
void after_warm_up(benchmark::State& state) {
    start_steady_field();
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
