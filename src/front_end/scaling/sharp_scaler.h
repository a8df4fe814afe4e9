// Draws an indexed picture (the PC's 320 x 200 graphics, or its 640 x 400
// text screen) into 32-bit pixels of any size, the way the desktop shows
// it: at its place in the output (see desktop::fit_picture), black bars
// around it, each source pixel enlarged by whole pixels and then smoothed to
// the final size, so the picture is neither blurry nor uneven. It draws all
// of the output, or only given rectangles of it: what to redraw and what to
// hand a display is the presenter's (front_end/presenter.h). Freestanding
// (see geometry.h): its working memory is the caller's.
#pragma once

#include <stdint.h>

#include "geometry.h"

namespace scaling {

// Which two source pixels an output pixel blends, and how much of the
// second (0..256).
struct Tap {
    uint16_t first = 0, second = 0;
    uint16_t weight = 0;
    bool operator==(const Tap&) const = default;
};
// The output pixels that read a source pixel.
struct Span {
    int begin = 0, end = 0;
};
// Output pixels in a row (or column) that read the same source pixels with
// the same weight, and so are one colour in any row (or column).
struct Run {
    int begin = 0, end = 0;
    Tap tap;
};

// The scaler's working memory, which the caller owns and keeps while it
// draws: arrays of at least the counts noted, for the sizes given to plan().
struct ScalerMemory {
    Tap* column_taps = nullptr;       // the picture's width in the output
    Tap* row_taps = nullptr;          // the picture's height in the output
    Span* column_spans = nullptr;     // the source's width
    Span* row_spans = nullptr;        // the source's height
    Run* column_runs = nullptr;       // the picture's width in the output
    int* column_run_at = nullptr;     // the picture's width in the output
    uint32_t* run_colours = nullptr;  // the picture's width in the output
};

class SharpScaler {
  public:
    // Plans drawing `source` pictures into an output of `output` pixels with
    // the picture at `place` (inside it), in `memory`. Before any draw.
    void plan(Size source, Size output, Rect place, const ScalerMemory& memory);

    // Whether the picture has no pixels in the output (too small a one):
    // nothing is drawn.
    bool empty() const { return place_.width <= 0 || place_.height <= 0; }

    // Draws the whole output: the bars black, the picture (`picture`: the
    // source's size of palette indices, row after row; `palette`: their
    // colours as 0xAARRGGBB) at its place; `pixels`, `pitch` pixels a row.
    void draw_all(const uint8_t* picture, const uint32_t* palette, uint32_t* pixels, int pitch);

    // The rectangle of the output that columns `first` to `last` of source
    // row `row` are drawn into, blends with their neighbours included;
    // empty where an output smaller than the source has no pixel for them.
    Rect rect_for(int row, int first, int last) const;

    // Draws `r`, a rectangle of the picture's place, as draw_all() does.
    void draw(const Rect& r, const uint8_t* picture, const uint32_t* palette, uint32_t* pixels,
              int pitch);

    // Asks for the output's lines of every rectangle of `rects` before any
    // is drawn: between frames they leave the caches (the program sleeps,
    // the display copies), and drawn in turn each row would wait for its
    // own line. Asked for all at once, they come together.
    static void prefetch(Rects rects, uint32_t* pixels, int pitch);

  private:
    void plan_column_runs();

    Size source_, output_;
    Rect place_;
    ScalerMemory memory_;
    int column_runs_ = 0;
};

}  // namespace scaling
