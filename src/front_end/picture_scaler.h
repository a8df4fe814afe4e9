// Draws an indexed picture (the PC's 320 x 200 graphics, or its 640 x 400
// text screen) into a 32-bit pixel buffer of any size, the way the desktop
// shows it: letterboxed to its shape, each source pixel enlarged by whole
// pixels and then smoothed to the final size, so the picture is neither
// blurry nor uneven. After a full draw, only what changed since the last
// draw is redrawn, and reported, so that the cost of a frame follows what
// moved on the screen rather than the window's size. Free of any window
// system: each front end hands the rectangles drawn to its own display.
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

    // The output no longer holds what was drawn (a new buffer of the same
    // size, or the screen lost it): the next draw is a full one.
    void forget_shown() { full_ = true; }

    // Draws `picture` (the source's size of palette indices, row after row)
    // through `palette` (the colours as 0xAARRGGBB) into `pixels` (`pitch`
    // pixels a row, at least the width given to resize()). Returns the
    // rectangles of the output that were drawn: all of it after resize(),
    // forget_shown() or a palette change, else only those around the source
    // pixels that changed since the last draw (none when nothing did).
    //
    // The caller's contract for drawing only what changed: `pixels` is the
    // same buffer every draw, holding what the last draw left there (give
    // it to nobody else to write); a caller that skips showing a frame
    // (its window unseen) either still draws it, or calls forget_shown()
    // before the next draw; and the display must be handed at least the
    // returned rectangles (see merge_for_display()) before the next draw.
    // The rectangles may overlap and are valid until the next call.
    const std::vector<desktop::Rect>& draw(const uint8_t* picture, const uint32_t* palette,
                                           uint32_t* pixels, int pitch);

  private:
    // Which two source pixels an output pixel blends, and how much of the
    // second (0..256).
    struct Tap {
        uint16_t first = 0, second = 0;
        uint16_t weight = 0;
        bool operator==(const Tap&) const = default;
    };
    struct Span {
        int begin = 0, end = 0;  // output pixels that read a source pixel
    };
    // Output pixels in a row (or column) that read the same source pixels
    // with the same weight, and so are one colour in any row (or column).
    struct Run {
        int begin = 0, end = 0;
        Tap tap;
    };
    static void plan_axis(int output, int source, int prescale, std::vector<Tap>& taps,
                          std::vector<Span>& spans);
    void plan_column_runs();
    void draw_rect(const desktop::Rect& r, const uint8_t* picture, const uint32_t* palette,
                   uint32_t* pixels, int pitch);

    desktop::Size source_;
    int width_ = 0, height_ = 0;
    desktop::Rect picture_;
    std::vector<Tap> column_taps_, row_taps_;
    std::vector<Span> column_spans_, row_spans_;
    std::vector<Run> column_runs_;
    std::vector<int> column_run_at_;     // each output column's run
    std::vector<uint32_t> run_colours_;  // draw_rect's colour of each run in a row
    std::vector<uint8_t> shown_;
    std::vector<uint32_t> shown_palette_;
    bool full_ = true;
    std::vector<desktop::Rect> drawn_;
};

// The rectangles `drawn` (in place) made fewer and larger for a display that
// takes one request per rectangle, as an X server or a window's update call
// does: each request costs it about what copying a thousand or two pixels
// does (Xvfb: 1 us against 0.6 ns a pixel), and pixels added cost it as
// much as those drawn, so only near neighbours are worth joining. Two rectangles become their
// bounding box wherever that adds at most `waste_pixels` pixels beyond theirs (overlaps count as
// saved); where more than `max_rects` remain, the allowance doubles until they fit. Every pixel of
// `drawn` stays covered; the pixels added are ones the last draw left as they were, so that showing
// them again changes nothing.
void merge_for_display(std::vector<desktop::Rect>& drawn, int waste_pixels = 1024,
                       int max_rects = 256);

}  // namespace front_end
