#include "merge.h"

namespace scaling {

namespace {

// Of the rectangles kept so far, how many of the latest a new one may join:
// in reading order, those are the ones above and beside it, where the
// nearest are; the pass stays linear in the rectangles.
constexpr int MERGE_CANDIDATES = 16;

int min(int a, int b) { return a < b ? a : b; }
int max(int a, int b) { return a > b ? a : b; }

// One pass in reading order: each rectangle joins the latest kept one
// whose bounding box with it wastes at most `waste` pixels, and goes on
// growing while it finds more. Returns how many are kept.
int merge_pass(Rect* rects, int count, MergeBox* kept, int64_t waste) {
    int kept_count = 0;
    for (int n = 0; n < count; ++n) {
        const Rect& drawn = rects[n];
        MergeBox r{drawn.x, drawn.y, drawn.x + drawn.width, drawn.y + drawn.height,
                   static_cast<int64_t>(drawn.width) * drawn.height};
        for (bool grown = true; grown;) {
            grown = false;
            const int oldest = kept_count > MERGE_CANDIDATES ? kept_count - MERGE_CANDIDATES : 0;
            for (int i = kept_count; i-- > oldest;) {
                const MergeBox& k = kept[i];
                const int left = min(k.left, r.left), top = min(k.top, r.top);
                const int right = max(k.right, r.right), bottom = max(k.bottom, r.bottom);
                const int64_t area = static_cast<int64_t>(right - left) * (bottom - top);
                if (area - k.area - r.area <= waste) {
                    r = {left, top, right, bottom, area};
                    // The candidates are the last few: shifting those after
                    // it down in place costs little.
                    for (int j = i + 1; j < kept_count; ++j) kept[j - 1] = kept[j];
                    --kept_count;
                    grown = true;
                    break;
                }
            }
        }
        kept[kept_count++] = r;
    }
    for (int i = 0; i < kept_count; ++i) {
        const MergeBox& k = kept[i];
        rects[i] = {k.left, k.top, k.right - k.left, k.bottom - k.top};
    }
    return kept_count;
}

// Reading order: by the top, then the left edge; the size only orders
// rectangles at the same place, so that any sort gives the one order.
bool before(const Rect& a, const Rect& b) {
    if (a.y != b.y) return a.y < b.y;
    if (a.x != b.x) return a.x < b.x;
    if (a.width != b.width) return a.width < b.width;
    return a.height < b.height;
}

void sift_down(Rect* rects, int root, int count) {
    for (;;) {
        int child = 2 * root + 1;
        if (child >= count) return;
        if (child + 1 < count && before(rects[child], rects[child + 1])) ++child;
        if (!before(rects[root], rects[child])) return;
        const Rect swapped = rects[root];
        rects[root] = rects[child];
        rects[child] = swapped;
        root = child;
    }
}

// Sorts `rects` in reading order. The rectangles a draw gives come in that
// order but for ties (an output smaller than the source), and sorting them
// again costs a quarter of a merge: those in order, none tied, are left as
// they are. Else a heap sort, in place.
void sort_in_reading_order(Rect* rects, int count) {
    bool in_order = true;
    for (int i = 1; i < count && in_order; ++i) {
        const Rect& a = rects[i - 1];
        const Rect& b = rects[i];
        in_order = a.y != b.y ? a.y < b.y : a.x < b.x;
    }
    if (in_order) return;
    for (int root = count / 2; root-- > 0;) sift_down(rects, root, count);
    for (int end = count; end-- > 1;) {
        const Rect largest = rects[0];
        rects[0] = rects[end];
        rects[end] = largest;
        sift_down(rects, 0, end);
    }
}

}  // namespace

int merge_for_display(Rect* rects, int count, MergeBox* boxes, int waste_pixels, int max_rects) {
    // In reading order, so that neighbours meet while still small.
    sort_in_reading_order(rects, count);
    int64_t waste = waste_pixels;
    count = merge_pass(rects, count, boxes, waste);
    while (count > max(max_rects, 1)) {
        waste = waste * 2 > 1 ? waste * 2 : 1;
        sort_in_reading_order(rects, count);
        count = merge_pass(rects, count, boxes, waste);
    }
    return count;
}

}  // namespace scaling
