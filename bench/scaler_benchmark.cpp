// The cost of showing a frame at a screen's size: the sharp scaler's draw of
// what changed since the frame before, on a filled field, and what that
// hands the display (rectangles and pixels, before and after merging).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "front_end/picture_scaler.h"
#include "front_end/rgb.h"
#include "machine.h"
#include "steady_field.h"

namespace {

void partial_draw(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    start_steady_field();
    const std::array<uint32_t, 256> palette = pc::dac_palette_to_argb(pc::machine().dac);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    front_end::PictureScaler scaler;
    scaler.resize(width, height, false);
    scaler.draw(pc::machine().video_memory, palette.data(), pixels.data(), width);
    int64_t rects = 0, area = 0, merged_rects = 0, merged_area = 0;
    std::vector<desktop::Rect> merged;
    for (auto _ : state) {
        state.PauseTiming();
        draw_frame();
        state.ResumeTiming();
        const std::vector<desktop::Rect>& drawn =
            scaler.draw(pc::machine().video_memory, palette.data(), pixels.data(), width);
        merged = drawn;
        front_end::merge_for_display(merged);
        rects += static_cast<int64_t>(drawn.size());
        for (const desktop::Rect& r : drawn) area += int64_t{r.width} * r.height;
        merged_rects += static_cast<int64_t>(merged.size());
        for (const desktop::Rect& r : merged) merged_area += int64_t{r.width} * r.height;
    }
    using benchmark::Counter;
    state.counters["rects"] = Counter(static_cast<double>(rects), Counter::kAvgIterations);
    state.counters["pixels"] = Counter(static_cast<double>(area), Counter::kAvgIterations);
    state.counters["merged_rects"] =
        Counter(static_cast<double>(merged_rects), Counter::kAvgIterations);
    state.counters["merged_pixels"] =
        Counter(static_cast<double>(merged_area), Counter::kAvgIterations);
}

BENCHMARK(partial_draw)->Args({1024, 768})->Args({1920, 1080})->Args({3840, 2160});

}  // namespace

BENCHMARK_MAIN();
