// The cost of showing a frame at a screen's size, on a filled field: the
// sharp scaler's draw of what changed since the frame before, with what it
// hands the display (rectangles and pixels); and merging those rectangles
// for a display that takes a request per rectangle, with what that leaves.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "emulated_pc/host/machine.h"
#include "front_end/picture_layout.h"
#include "front_end/presenter.h"
#include "front_end/rgb.h"
#include "front_end/scaling/merge.h"
#include "steady_field.h"

namespace {

using benchmark::Counter;

// The presenter at the benchmark's size that has drawn the filled field
// whole, into pixels of ours, as a display that takes the rectangles drawn.
struct ShownField final : front_end::PixelTarget {
    explicit ShownField(const benchmark::State& state)
        : width(static_cast<int>(state.range(0))),
          height(static_cast<int>(state.range(1))),
          pixels(static_cast<size_t>(width) * static_cast<size_t>(height)) {
        start_steady_field();
        palette = pc::dac_palette_to_argb(pc::machine().dac);
        draw();
    }
    // Draws what changed since the last draw.
    const std::vector<desktop::Rect>& draw() {
        drawn.clear();
        presenter.present(
            *this,
            {pc::machine().video_memory, palette.data(), {vga::SCREEN_WIDTH, vga::SCREEN_HEIGHT}});
        return drawn;
    }

    desktop::Size size() override { return {width, height}; }
    bool canvas(desktop::Size, front_end::Canvas& canvas, bool&) override {
        canvas = {pixels.data(), width};
        return true;
    }
    void show(scaling::Rects rects, scaling::Rects) override {
        drawn.assign(rects.begin(), rects.end());
    }

    int width, height;
    std::vector<uint32_t> pixels;
    std::array<uint32_t, 256> palette{};
    front_end::Presenter presenter{false};
    std::vector<desktop::Rect> drawn;
};

int64_t area(const std::vector<desktop::Rect>& rects) {
    int64_t sum = 0;
    for (const desktop::Rect& r : rects) sum += int64_t{r.width} * r.height;
    return sum;
}

void partial_draw(benchmark::State& state) {
    ShownField field(state);
    int64_t rects = 0, pixels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        draw_frame();
        state.ResumeTiming();
        const std::vector<desktop::Rect>& drawn = field.draw();
        rects += static_cast<int64_t>(drawn.size());
        pixels += area(drawn);
    }
    state.counters["rects"] = Counter(static_cast<double>(rects), Counter::kAvgIterations);
    state.counters["pixels"] = Counter(static_cast<double>(pixels), Counter::kAvgIterations);
}

void merge(benchmark::State& state) {
    ShownField field(state);
    draw_frame();
    const std::vector<desktop::Rect> drawn = field.draw();
    std::vector<desktop::Rect> merged;
    std::vector<scaling::MergeBox> boxes(drawn.size());
    for (auto _ : state) {
        merged = drawn;
        merged.resize(static_cast<size_t>(scaling::merge_for_display(
            merged.data(), static_cast<int>(merged.size()), boxes.data())));
    }
    state.counters["rects"] = static_cast<double>(merged.size());
    state.counters["pixels"] = static_cast<double>(area(merged));
}

BENCHMARK(partial_draw)->Args({1024, 768})->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(merge)->Args({1024, 768})->Args({1920, 1080})->Args({3840, 2160});

}  // namespace

BENCHMARK_MAIN();
