// Where the PC's picture goes in a window of any size.
#pragma once

#include "front_end/scaling/geometry.h"
#include "platform/vga.h"

namespace desktop {

// The scaler's own, which every screen of pixels hands it.
using Rect = scaling::Rect;
using Size = scaling::Size;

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

// The sharp scaler's whole-pixel enlargement (front_end/scaling/geometry.h).
using scaling::Prescale;
using scaling::prescale_for;

}  // namespace desktop
