// Rectangles made fewer and larger for a display that takes one request per
// rectangle. Freestanding (see geometry.h).
#pragma once

#include <stdint.h>

#include "geometry.h"

namespace scaling {

// A rectangle as the merge weighs it: its edges and area worked out once.
struct MergeBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int64_t area = 0;
};

// The `count` rectangles of `rects` (in place) made fewer and larger for a
// display that takes one request per rectangle, as an X server or a window's
// update call does: each request costs it about what copying a thousand or
// two pixels does (docs/performance.md), and pixels added cost it as much as
// those drawn, so only near neighbours are worth joining. Two rectangles
// become their bounding box wherever that adds at most `waste_pixels` pixels
// beyond theirs (overlaps count as saved); where more than `max_rects`
// remain, the allowance doubles until they fit. Every pixel of the rectangles
// stays covered; the pixels added are ones the last draw left as they were,
// so that showing them again changes nothing. `boxes`: room for `count` of
// the merge's own. Returns how many rectangles are left, at the start of
// `rects`.
int merge_for_display(Rect* rects, int count, MergeBox* boxes, int waste_pixels = 1024,
                      int max_rects = 256);

}  // namespace scaling
