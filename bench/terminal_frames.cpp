// What the terminal's three pictures cost: from the benchmarks' filled
// field, each painter draws the next 1,000 (every frame, as at
// a display rate of 70 frames/s), and the first full frame. Prints, per
// painter: bytes of the first frame and the time it took, then the median
// and largest bytes per frame and the mean time per frame.
// Usage: terminal_frames [COLUMNS ROWS CELL_WIDTH_PX CELL_HEIGHT_PX]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "steady_field.h"
#include "painter.h"

namespace {

constexpr int MEASURED_FRAMES = 1000;

void measure(const char* name, desktop::Painter& painter, const desktop::CellGrid& grid) {
    start_steady_field();
    const pc::Machine& m = pc::machine();

    using clock = std::chrono::steady_clock;
    std::string out;
    painter.resize(grid);
    auto start = clock::now();
    painter.paint(m.video_memory, m.dac, out);
    const double first_ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
    const size_t first_bytes = out.size();

    std::vector<size_t> bytes;
    double total_ms = 0;
    for (int i = 0; i < MEASURED_FRAMES; ++i) {
        draw_frame();
        out.clear();
        start = clock::now();
        painter.paint(m.video_memory, m.dac, out);
        total_ms += std::chrono::duration<double, std::milli>(clock::now() - start).count();
        bytes.push_back(out.size());
    }
    std::sort(bytes.begin(), bytes.end());
    std::printf("| %s | %zu B, %.2f ms | %zu B | %zu B | %.3f ms |\n", name, first_bytes, first_ms,
                bytes[bytes.size() / 2], bytes.back(), total_ms / MEASURED_FRAMES);
}

}  // namespace

int main(int argc, char** argv) {
    desktop::CellGrid grid{160, 50, 8, 16};
    if (argc == 5)
        grid = {std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    std::printf("%d x %d cells of %d x %d pixels\n\n", grid.columns, grid.rows, grid.cell_width_px,
                grid.cell_height_px);
    std::printf("| Painter | First frame | Median per frame | Largest | Time per frame |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    for (auto [name, depth] : {std::pair{"symbols, 24-bit", desktop::ColourDepth::true_colour},
                               std::pair{"symbols, 256 colours", desktop::ColourDepth::palette_256},
                               std::pair{"symbols, 16 colours", desktop::ColourDepth::ansi_16}}) {
        auto painter = desktop::make_symbol_painter(depth);
        measure(name, *painter, grid);
    }
    auto kitty = desktop::make_kitty_painter();
    measure("kitty", *kitty, grid);
    auto sixel = desktop::make_sixel_painter();
    measure("sixel", *sixel, grid);
    desktop::CellGrid small{80, 30, 6, 13};  // 320 x 200, not enlarged
    auto sixel_1x = desktop::make_sixel_painter();
    measure("sixel at 320 x 200", *sixel_1x, small);
    return 0;
}
