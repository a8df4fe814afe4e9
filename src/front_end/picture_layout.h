// Where the PC's picture goes in a window of any size.
#pragma once

#include "vga.h"

namespace desktop {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// The largest rectangle of the picture's shape (4:3, or 8:5 with square
// pixels) centred in an output of width x height pixels, black bars on
// the other sides. The graphics (320 x 200) and the text screen (640 x 400)
// have the same shape.
Rect fit_picture(int width, int height, bool square_pixels);

// A window's first size inside, where nobody chose one: the picture (320 x
// 240 at 4:3, 320 x 200 with square pixels) enlarged by the largest whole
// factor up to 3 (960 x 720) with which the window, that size plus `frame`
// (its borders and title bar), fits in `usable` (the display less its
// panels); the factor 1 when none does.
Size first_window_size(bool square_pixels, Size usable, Size frame = {});

// Whole-pixel enlargement of a `source` picture before the final smooth
// scaling to `target`: the smallest factors that reach the target's size
// on each axis, so that each source pixel becomes an even block and the
// smoothing only ever shrinks, blurring no more than one output pixel.
struct Prescale {
    int x = 1, y = 1;
    bool operator==(const Prescale&) const = default;
};
Prescale prescale_for(const Rect& target, Size source);

}  // namespace desktop
