// The picture as a sixel image, through libsixel with the DAC as a fixed
// palette (no quantising).
#include <sixel.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cell_output.h"
#include "frame_tracker.h"
#include "painter.h"

namespace desktop {

namespace {

int append_to_string(char* data, int size, void* out) {
    static_cast<std::string*>(out)->append(data, static_cast<size_t>(size));
    return 0;
}

class SixelPainter final : public Painter {
  public:
    SixelPainter() {
        if (sixel_dither_new(&dither_, 256, nullptr) != SIXEL_OK) dither_ = nullptr;
        if (sixel_output_new(&output_, append_to_string, &encoded_, nullptr) != SIXEL_OK)
            output_ = nullptr;
        if (dither_ != nullptr) sixel_dither_set_pixelformat(dither_, SIXEL_PIXELFORMAT_PAL8);
    }
    ~SixelPainter() override {
        if (dither_ != nullptr) sixel_dither_unref(dither_);
        if (output_ != nullptr) sixel_output_unref(output_);
    }
    SixelPainter(const SixelPainter&) = delete;
    SixelPainter& operator=(const SixelPainter&) = delete;

    void resize(const CellGrid& grid) override {
        fit_ = fit_sixel(grid);
        // Nearest neighbour: each source pixel becomes a block of one of
        // the two whole sizes nearest its share of the image, so the image
        // keeps the PC's palette and its 4:3 at any size.
        source_column_.resize(static_cast<size_t>(fit_.width_px));
        for (int x = 0; x < fit_.width_px; ++x)
            source_column_[static_cast<size_t>(x)] = x * vga::SCREEN_WIDTH / fit_.width_px;
        source_row_.resize(static_cast<size_t>(fit_.height_px));
        for (int y = 0; y < fit_.height_px; ++y)
            source_row_[static_cast<size_t>(y)] = y * vga::SCREEN_HEIGHT / fit_.height_px;
        enlarged_.assign(static_cast<size_t>(fit_.width_px * fit_.height_px), 0);
        shown_.forget();
    }

    void paint(const uint8_t* window, const pc::DacPalette& dac, std::string& out) override {
        if (!ready() || !shown_.changed(window, dac)) return;

        // The colours in use, each once: few terminals have 256 registers,
        // and the frame has a few dozen indices but fewer colours.
        uint8_t palette[256 * 3] = {};
        int used = 0;
        std::array<uint8_t, 256> register_for_index{};
        std::array<bool, 256> index_seen{};
        for (int i = 0; i < front_end::FrameTracker::PIXELS; ++i) index_seen[window[i]] = true;
        for (int index = 0; index < 256; ++index) {
            if (!index_seen[static_cast<size_t>(index)]) continue;
            const uint32_t rgb = rgb_of(dac[static_cast<size_t>(index)]);
            int r = 0;
            while (r < used && (palette[3 * r] << 16 | palette[3 * r + 1] << 8 |
                                palette[3 * r + 2]) != static_cast<int>(rgb))
                ++r;
            if (r == used) {
                palette[3 * used] = static_cast<uint8_t>(rgb >> 16);
                palette[3 * used + 1] = static_cast<uint8_t>(rgb >> 8);
                palette[3 * used + 2] = static_cast<uint8_t>(rgb);
                ++used;
            }
            register_for_index[static_cast<size_t>(index)] = static_cast<uint8_t>(r);
        }
        const int width = fit_.width_px;
        for (int y = 0; y < fit_.height_px; ++y) {
            uint8_t* row = &enlarged_[static_cast<size_t>(y * width)];
            const int source_y = source_row_[static_cast<size_t>(y)];
            if (y > 0 && source_y == source_row_[static_cast<size_t>(y - 1)]) {
                std::memcpy(row, row - width, static_cast<size_t>(width));
                continue;
            }
            const uint8_t* source = window + source_y * vga::SCREEN_WIDTH;
            for (int x = 0; x < width; ++x)
                row[x] = register_for_index[source[source_column_[static_cast<size_t>(x)]]];
        }
        sixel_dither_set_palette(dither_, palette);
        encoded_.clear();
        if (sixel_encode(enlarged_.data(), width, fit_.height_px, 0, dither_, output_) != SIXEL_OK)
            return;
        if (shown_.nothing_shown()) out += CLEAR_IN_BLACK;
        move_to(out, fit_.cells.row, fit_.cells.column);
        out += encoded_;
        shown_.commit(window, dac);
    }

    bool ready() const override { return dither_ != nullptr && output_ != nullptr; }

  private:
    sixel_dither_t* dither_ = nullptr;
    sixel_output_t* output_ = nullptr;
    std::string encoded_;
    SixelFit fit_;
    std::vector<int> source_column_, source_row_;
    std::vector<uint8_t> enlarged_;
    front_end::FrameTracker shown_;
};

}  // namespace

std::unique_ptr<Painter> make_sixel_painter() { return std::make_unique<SixelPainter>(); }

}  // namespace desktop
