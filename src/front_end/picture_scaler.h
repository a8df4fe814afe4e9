// Draws an indexed picture (the PC's 320 x 200 graphics, or its 640 x 400
// text screen) into a 32-bit pixel buffer of any size, the way the desktop
// shows it: letterboxed to its shape, each source pixel enlarged by whole
// pixels and then smoothed to the final size, so the picture is neither
// blurry nor uneven. After a full draw, only what changed since the last
// draw is redrawn, and reported, so that the cost of a frame follows what
// moved on the screen rather than the window's size.
#pragma once

#include <cstdint>
#include <vector>

#include "picture_layout.h"

namespace front_end {

class PictureScaler {
  public:
    // A scaler of `source` pictures whose pixels are indices into a palette
    // of `colours` entries (at most 256); it needs a resize() before the
    // first draw.
    explicit PictureScaler(desktop::Size source = {vga::SCREEN_WIDTH, vga::SCREEN_HEIGHT},
                           int colours = 256);

    // A new output of width x height pixels; the next draw is a full one.
    void resize(int width, int height, bool square_pixels);

    // Draws `picture` (the source's size of palette indices, row after row)
    // through `palette` (the colours as 0xAARRGGBB) into `pixels` (`pitch`
    // pixels a row). Returns the rectangles of the output that were drawn:
    // all of it after resize() or a palette change, else those around the
    // source pixels that changed.
    const std::vector<desktop::Rect>& draw(const uint8_t* picture, const uint32_t* palette,
                                           uint32_t* pixels, int pitch);

  private:
    // Which two source pixels an output pixel blends, and how much of the
    // second (0..256).
    struct Tap {
        uint16_t first, second;
        uint16_t weight;
    };
    struct Span {
        int begin = 0, end = 0;  // output pixels that read a source pixel
    };
    static void plan_axis(int output, int source, int prescale, std::vector<Tap>& taps,
                          std::vector<Span>& spans);
    void draw_rect(const desktop::Rect& r, const uint8_t* picture, const uint32_t* palette,
                   uint32_t* pixels, int pitch) const;

    desktop::Size source_;
    int width_ = 0, height_ = 0;
    desktop::Rect picture_;
    std::vector<Tap> column_taps_, row_taps_;
    std::vector<Span> column_spans_, row_spans_;
    std::vector<uint8_t> shown_;
    std::vector<uint32_t> shown_palette_;
    bool full_ = true;
    std::vector<desktop::Rect> drawn_;
};

}  // namespace front_end
