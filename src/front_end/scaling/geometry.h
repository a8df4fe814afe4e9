// The sharp scaler's geometry: sizes and rectangles in pixels, and a list
// of rectangles someone else holds. Freestanding, as the whole scaler is
// (no allocation, no library beyond <stdint.h> and <stddef.h>), so that
// a build without a C++ library draws the same pixels as the desktop.
#pragma once

#include <stddef.h>

namespace scaling {

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// Rectangles that the caller keeps alive while this is read.
struct Rects {
    const Rect* data = nullptr;
    int count = 0;
    const Rect* begin() const { return data; }
    const Rect* end() const { return data + count; }
    bool empty() const { return count == 0; }
    size_t size() const { return static_cast<size_t>(count); }
    const Rect& operator[](int i) const { return data[i]; }
};

// Whole-pixel enlargement of a `source` picture before the final smooth
// scaling to `target`: the smallest factors that reach the target's size
// on each axis (at most 16), so that each source pixel becomes an even block
// and the smoothing only ever shrinks, blurring no more than one output
// pixel.
struct Prescale {
    int x = 1, y = 1;
    bool operator==(const Prescale&) const = default;
};
Prescale prescale_for(const Rect& target, Size source);

}  // namespace scaling
