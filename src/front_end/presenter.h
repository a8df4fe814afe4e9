// The one way from an indexed picture to a display's pixels, for every
// front end that draws into 32-bit pixels of its own (the SDL window's
// surface, the X server's picture, Wayland's buffers, a Win32 DIB): the
// sharp scaler draws at the display's size, only around what changed since
// the last frame shown, and the display is handed the rectangles drawn,
// merged where it takes a request per rectangle. A display is a
// PixelTarget of a few lines; what was shown, the scaling and the merge are
// the presenter's alone.
#pragma once

#include <cstdint>
#include <vector>

#include "front_end/scaling/geometry.h"
#include "front_end/scaling/merge.h"
#include "front_end/scaling/sharp_scaler.h"

namespace front_end {

// An indexed picture as a screen hands it over: `size` palette indices,
// row after row, and their `colours` colours (at most 256) as 0xAARRGGBB.
struct IndexedPicture {
    const uint8_t* indices = nullptr;
    const uint32_t* palette = nullptr;
    scaling::Size size;
    int colours = 256;
};

// Pixels to draw into: `pitch` pixels a row.
struct Canvas {
    uint32_t* pixels = nullptr;
    int pitch = 0;
};

// A display of 32-bit pixels (0x00RRGGBB, the top byte ignored), as the
// presenter draws into it.
class PixelTarget {
  public:
    virtual ~PixelTarget() = default;
    // The size to show the picture at now, in pixels; nothing is shown
    // while either is 0 (a minimised window).
    virtual scaling::Size size() = 0;
    // Pixels of `size` to draw into, which the display may read until the
    // next call; false when there are none now (then see failure()). `kept`
    // is set false where they do not hold what the last show() showed (new
    // pixels, a new size): all of them are drawn.
    virtual bool canvas(scaling::Size size, Canvas& canvas, bool& kept) = 0;
    // Whether the display takes one request per rectangle, so that show()
    // is also handed the rectangles merged.
    virtual bool takes_merged() const { return false; }
    // Shows the rectangles of the canvas drawn since the last show()
    // (`drawn`, which may overlap), and the same merged where
    // takes_merged() (`merged`: fewer, larger, the pixels between them
    // unchanged; else empty). Never with nothing drawn.
    virtual void show(scaling::Rects drawn, scaling::Rects merged) = 0;
    // Why the display can show nothing more (its server keeps no pixels
    // for it, its connection failed); null while it can.
    virtual const char* failure() const { return nullptr; }
};

class Presenter {
  public:
    // Pictures shown at 4:3, or with `square_pixels` at their own shape.
    explicit Presenter(bool square_pixels) : square_pixels_(square_pixels) {}

    // Draws `picture` at `target`'s size and has it show what changed: all
    // of it after redraw_all(), at a new size, a new canvas, a new
    // picture's size or palette. The target is the one whose pixels this
    // presenter drew last, or redraw_all() came between. False when the
    // target failed (see PixelTarget::failure()).
    bool present(PixelTarget& target, const IndexedPicture& picture);

    // What the target shows no longer counts (cleared, lost, or frames left
    // unshown while unseen): the next present() draws all of it.
    void redraw_all() { redraw_all_ = true; }

  private:
    void plan(scaling::Size source, scaling::Size output);

    bool square_pixels_;
    bool redraw_all_ = true;
    scaling::SharpScaler scaler_;
    scaling::Size source_, output_;
    int colours_ = 0;
    // The picture and palette last drawn.
    std::vector<uint8_t> shown_;
    std::vector<uint32_t> shown_palette_;
    // The scaler's memory.
    std::vector<scaling::Tap> column_taps_, row_taps_;
    std::vector<scaling::Span> column_spans_, row_spans_;
    std::vector<scaling::Run> column_runs_;
    std::vector<int> column_run_at_;
    std::vector<uint32_t> run_colours_;
    // What a present() drew, and the same merged.
    std::vector<scaling::Rect> drawn_, merged_;
    std::vector<scaling::MergeBox> boxes_;
};

}  // namespace front_end
