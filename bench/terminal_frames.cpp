// What the terminal's three pictures cost: from the benchmarks' filled
// field, each painter draws the next 1,000 (every frame, as at
// a display rate of 70 frames/s), and the first full frame. Prints, per
// painter: bytes of the first frame and the time it took, then the median
// and largest bytes per frame and the mean time per frame. Sixel is also
// encoded by libsixel, a general encoder, from the same frames enlarged the
// same way, for comparison with ours.
// Usage: terminal_frames [COLUMNS ROWS CELL_WIDTH_PX CELL_HEIGHT_PX]
#include <sixel.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/terminal/cell_output.h"
#include "desktop/terminal/painter.h"
#include "steady_field.h"

namespace {

constexpr int MEASURED_FRAMES = 1000;

// The sixel painter as it was: the frame enlarged into a copy, then
// libsixel with the frame's colours as a fixed palette (no quantising).
class LibsixelPainter final : public desktop::Painter {
  public:
    // A handle that libsixel cannot make is set to null: ready() then answers false and the
    // destructor passes over it. The output keeps the address of encoded_ and hands it to
    // append_to_string with each piece of sixel text.
    LibsixelPainter() {
        if (sixel_dither_new(&dither_, 256, nullptr) != SIXEL_OK) dither_ = nullptr;
        if (sixel_output_new(&output_, append_to_string, &encoded_, nullptr) != SIXEL_OK)
            output_ = nullptr;
        // PAL8 means one byte per pixel, an index into the palette, which is the form paint()
        // fills enlarged_ with.
        if (dither_ != nullptr) sixel_dither_set_pixelformat(dither_, SIXEL_PIXELFORMAT_PAL8);
    }
    ~LibsixelPainter() override {
        if (dither_ != nullptr) sixel_dither_unref(dither_);
        if (output_ != nullptr) sixel_output_unref(output_);
    }
    // A copy would release the same two handles a second time, and its output would still append
    // to the first object's encoded_.
    LibsixelPainter(const LibsixelPainter&) = delete;
    LibsixelPainter& operator=(const LibsixelPainter&) = delete;

    bool ready() const override { return dither_ != nullptr && output_ != nullptr; }

    // Must run before paint(), which takes the picture's size and the buffer from here.
    void resize(const desktop::CellGrid& grid) override {
        fit_ = desktop::fit_sixel(grid);
        enlarged_.assign(static_cast<size_t>(fit_.width_px * fit_.height_px), 0);
    }

    // Gives each colour in the frame a register, enlarges the frame in register numbers, then
    // encodes it. The text reaches `out` only once the whole frame is encoded; on a failure `out`
    // stays as it was.
    void paint(const uint8_t* window, const pc::DacPalette& dac, std::string& out) override {
        std::array<uint8_t, 256 * 3> palette{};
        std::array<uint8_t, 256> register_of_index{};
        std::array<bool, 256> seen{};
        int used = 0;
        // Only indices that occur in the window take part, so colours the frame does not use take
        // no register.
        for (int i = 0; i < vga::SCREEN_WIDTH * vga::SCREEN_HEIGHT; ++i) seen[window[i]] = true;
        for (size_t index = 0; index < 256; ++index) {
            if (!seen[index]) continue;
            const uint32_t rgb = desktop::rgb_of(dac[index]);
            int r = 0;
            // Looks for the colour among the registers given out so far; r == used means it is
            // new. Indices with the same colour share a register: if 0 and 5 are both black and 0
            // comes first, 5 finds black in the register of 0 and `used` does not grow.
            while (r < used && (uint32_t{palette[3 * r]} << 16 | uint32_t{palette[3 * r + 1]} << 8 |
                                palette[3 * r + 2]) != rgb)
                ++r;
            if (r == used) {
                palette[3 * used] = static_cast<uint8_t>(rgb >> 16);
                palette[3 * used + 1] = static_cast<uint8_t>(rgb >> 8);
                palette[3 * used + 2] = static_cast<uint8_t>(rgb);
                ++used;
            }
            // There are at most 256 indices, so r is at most 255 and fits the byte.
            register_of_index[index] = static_cast<uint8_t>(r);
        }
        const int width = fit_.width_px;
        for (int y = 0; y < fit_.height_px; ++y) {
            // The order of the operations matters: the division must drop the fraction of the row
            // before the row is turned into an offset. At a height of 400, y = 3 gives 3 * 200 /
            // 400 = 1, so row 1 at offset 320; multiplying by the width first would land in the
            // middle of a row.
            const uint8_t* source =
                window + y * vga::SCREEN_HEIGHT / fit_.height_px * vga::SCREEN_WIDTH;
            // Columns are picked the same way: at a width of 640, x = 5 reads column 5 * 320 / 640
            // = 2.
            for (int x = 0; x < width; ++x)
                enlarged_[static_cast<size_t>(y * width + x)] =
                    register_of_index[source[x * vga::SCREEN_WIDTH / width]];
        }
        sixel_dither_set_palette(dither_, palette.data());
        // The callback appends, so the previous frame's text has to go first.
        encoded_.clear();
        if (sixel_encode(enlarged_.data(), width, fit_.height_px, 0, dither_, output_) != SIXEL_OK)
            return;
        out += encoded_;
    }

  private:
    // Static, because libsixel takes a plain C function pointer. It may be called several times
    // for one frame, so it adds to the text and does not replace it.
    static int append_to_string(char* data, int size, void* out) {
        static_cast<std::string*>(out)->append(data, static_cast<size_t>(size));
        return 0;
    }

    sixel_dither_t* dither_ = nullptr;
    sixel_output_t* output_ = nullptr;
    std::string encoded_;
    desktop::SixelFit fit_;
    std::vector<uint8_t> enlarged_;
};

// Mean time per frame, in milliseconds.
double measure(const char* name, desktop::Painter& painter, const desktop::CellGrid& grid) {
    // The field starts over for each painter, so all of them are timed on the same frames.
    start_steady_field();
    const pc::Machine& m = pc::machine();

    using clock = std::chrono::steady_clock;
    std::string out;
    // Sizing the buffers stays outside the timed part.
    painter.resize(grid);
    auto start = clock::now();
    painter.paint(m.video_memory, m.dac, out);
    const double first_ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
    const size_t first_bytes = out.size();

    std::vector<size_t> bytes;
    double total_ms = 0;
    for (int i = 0; i < MEASURED_FRAMES; ++i) {
        // Stepping the demo and emptying `out` come before the clock is read, so total_ms holds
        // painting alone.
        draw_frame();
        out.clear();
        start = clock::now();
        painter.paint(m.video_memory, m.dac, out);
        total_ms += std::chrono::duration<double, std::milli>(clock::now() - start).count();
        bytes.push_back(out.size());
    }
    // Sorted, the median and the largest can be read by position: of 1,000 sizes, bytes[500] is
    // the upper of the two middle ones.
    std::sort(bytes.begin(), bytes.end());
    std::printf("| %s | %zu B, %.2f ms | %zu B | %zu B | %.3f ms |\n", name, first_bytes, first_ms,
                bytes[bytes.size() / 2], bytes.back(), total_ms / MEASURED_FRAMES);
    return total_ms / MEASURED_FRAMES;
}

}  // namespace

int main(int argc, char** argv) {
    // Without arguments, 160 x 50 cells of 8 x 16 pixels: an area of 1280 x 800. The arguments
    // count only when all four are given.
    desktop::CellGrid grid{160, 50, 8, 16};
    if (argc == 5)
        grid = {std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    const desktop::SixelFit fit = desktop::fit_sixel(grid);
    std::printf("%d x %d cells of %d x %d pixels (sixel %d x %d)\n\n", grid.columns, grid.rows,
                grid.cell_width_px, grid.cell_height_px, fit.width_px, fit.height_px);
    std::printf("| Painter | First frame | Median per frame | Largest | Time per frame |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    for (auto [name, depth] : {std::pair{"symbols, 24-bit", desktop::ColourDepth::true_colour},
                               std::pair{"symbols, 256 colours", desktop::ColourDepth::palette_256},
                               std::pair{"symbols, 16 colours", desktop::ColourDepth::ansi_16}}) {
        // A new painter for each row of the table, so nothing one run left behind makes the next
        // one cheaper.
        auto painter = desktop::make_symbol_painter(depth);
        measure(name, *painter, grid);
    }
    auto kitty = desktop::make_kitty_painter();
    measure("kitty", *kitty, grid);
    auto sixel = desktop::make_sixel_painter();
    const double ours_ms = measure("sixel", *sixel, grid);
    LibsixelPainter libsixel;
    // 0 stands for "not measured" and keeps the comparison at the end from being printed.
    const double libsixel_ms =
        libsixel.ready() ? measure("sixel through libsixel", libsixel, grid) : 0;
    desktop::CellGrid small{80, 30, 6, 13};  // 320 x 200, not enlarged
    auto sixel_1x = desktop::make_sixel_painter();
    measure("sixel at 320 x 200", *sixel_1x, small);
    LibsixelPainter libsixel_1x;
    if (libsixel_1x.ready()) measure("sixel at 320 x 200 through libsixel", libsixel_1x, small);
    // A ratio of mean times: 6 ms against 2 ms prints 3.0.
    if (libsixel_ms > 0)
        std::printf("\nsixel: ours %.1f times as fast as libsixel\n", libsixel_ms / ours_ms);
    return 0;
}
