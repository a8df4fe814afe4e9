// The picture as a sixel image, through our own encoder: the frame is
// already indexed, with few colours, and enlarged by whole pixels, which a
// general encoder (quantising, dithering) would spend most of its time on.
#include <memory>
#include <string>

#include "cell_output.h"
#include "front_end/frame_tracker.h"
#include "painter.h"
#include "sixel_encoder.h"

namespace desktop {

namespace {

// The frames' colours fit the fewest registers a sixel terminal has; a
// palette with more still shows, its rarest colours as their nearest.
constexpr int COLOUR_REGISTERS = SIXEL_MIN_COLOUR_REGISTERS;

class SixelPainter final : public Painter {
  public:
    SixelPainter() : encoder_(COLOUR_REGISTERS) {}

    void resize(const CellGrid& grid) override {
        fit_ = fit_sixel(grid);
        // Nearest neighbour: each source pixel becomes a block of one of
        // the two whole sizes nearest its share of the image, so the image
        // keeps the PC's palette and its 4:3 at any size.
        scale_.source_column.resize(static_cast<size_t>(fit_.width_px));
        for (int x = 0; x < fit_.width_px; ++x)
            scale_.source_column[static_cast<size_t>(x)] = x * vga::SCREEN_WIDTH / fit_.width_px;
        scale_.source_row.resize(static_cast<size_t>(fit_.height_px));
        for (int y = 0; y < fit_.height_px; ++y)
            scale_.source_row[static_cast<size_t>(y)] = y * vga::SCREEN_HEIGHT / fit_.height_px;
        shown_.forget();
    }

    void paint(const uint8_t* window, const pc::DacPalette& dac, std::string& out) override {
        if (!shown_.changed(window, dac)) return;
        if (shown_.nothing_shown()) out += CLEAR_IN_BLACK;
        move_to(out, fit_.cells.row, fit_.cells.column);
        encoder_.encode({window, &dac}, scale_, out);
        shown_.commit(window, dac);
    }

  private:
    SixelEncoder encoder_;
    SixelFit fit_;
    SixelScale scale_;
    front_end::FrameTracker shown_;
};

}  // namespace

std::unique_ptr<Painter> make_sixel_painter() { return std::make_unique<SixelPainter>(); }

}  // namespace desktop
