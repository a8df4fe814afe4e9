// Finding what changed between two indexed pictures of the same size, for
// the scaler to redraw only around it. Freestanding (see geometry.h).
#pragma once

#include <stdint.h>

#include "geometry.h"

namespace scaling {

// The first of columns `c` to `count` where rows `now` and `before` differ,
// or `count`.
int first_difference(const uint8_t* now, const uint8_t* before, int c, int count);

// Calls `changed(row, first, last)` for each run of source pixels, columns
// first to last of `row`, in which `now` differs from `shown` (both `size`,
// row after row), in reading order; runs a column apart are one, as their
// redrawn rectangles would share the blended columns between them anyway.
// Each run is copied into `shown` before its call, so that `shown` ends up
// as `now`.
template <typename Changed>
void scan_changes(const uint8_t* now, uint8_t* shown, Size size, Changed&& changed) {
    // Runs of changed pixels this close are one.
    constexpr int MERGE_GAP = 1;
    const int columns = size.width;
    for (int row = 0; row < size.height; ++row) {
        const uint8_t* now_row = now + row * columns;
        uint8_t* shown_row = shown + row * columns;
        int c = first_difference(now_row, shown_row, 0, columns);
        while (c < columns) {
            int last = c, gap = 0;
            for (int k = c + 1; k < columns && gap <= MERGE_GAP; ++k) {
                if (now_row[k] != shown_row[k]) {
                    last = k;
                    gap = 0;
                } else {
                    ++gap;
                }
            }
            for (int k = c; k <= last; ++k) shown_row[k] = now_row[k];
            changed(row, c, last);
            c = first_difference(now_row, shown_row, last + 1, columns);
        }
    }
}

}  // namespace scaling
