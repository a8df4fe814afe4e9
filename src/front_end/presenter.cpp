/*
 * Keeps a copy of the picture and palette last drawn and, for each new picture, either redraws the
 * whole canvas or only the rectangles around source pixels that differ from that copy. present()
 * drives it: it asks the target for a canvas, has plan() size the working arrays when the source
 * or output size changes, draws through the scaler, then hands the rectangles to the target. The
 * comparison holds only while the canvas still has the previous frame, so any doubt about that
 * ends in a full redraw.
 */
#include "presenter.h"

#include "front_end/picture_layout.h"
#include "front_end/scaling/change_scan.h"

namespace front_end {

namespace {

// The most runs scan_changes() finds in a row of `width` pixels: each is a
// pixel or more, and two are three columns apart at least, as runs a
// column apart are one.
size_t most_runs_in_row(int width) { return static_cast<size_t>(width + 2) / 3; }

// Entries from `count` on are ignored, so colours left over from an earlier, larger palette force
// no redraw.
bool same_colours(const uint32_t* a, const uint32_t* b, int count) {
    for (int i = 0; i < count; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

// A Block does not free itself, so one added to the class needs its release() here too.
Presenter::~Presenter() {
    release(shown_);
    release(column_taps_);
    release(row_taps_);
    release(column_spans_);
    release(row_spans_);
    release(column_runs_);
    release(column_run_at_);
    release(run_colours_);
    release(drawn_);
    release(merged_);
    release(boxes_);
}

template <typename T>
bool Presenter::reserve(Block<T>& block, size_t count) {
    // Blocks only grow: a smaller size reuses the larger array. When one does grow, its contents
    // are lost, because the old array is freed before the new one is requested.
    if (block.count >= count) return true;
    release(block);
    block.data = static_cast<T*>(memory_.allocate(count * sizeof(T)));
    if (block.data == nullptr) return false;
    block.count = count;
    return true;
}

template <typename T>
void Presenter::release(Block<T>& block) {
    memory_.release(block.data);
    block = {};
}

bool Presenter::plan(scaling::Size source, scaling::Size output) {
    const scaling::Rect place = desktop::fit_picture(output.width, output.height, square_pixels_);
    // A negative length would become a huge count once cast to size_t, hence the clamp to 0.
    const auto columns = static_cast<size_t>(place.width > 0 ? place.width : 0);
    const auto rows = static_cast<size_t>(place.height > 0 ? place.height : 0);
    const auto source_pixels = static_cast<size_t>(source.width) * source.height;
    // A whole redraw is one rectangle.
    const size_t most_drawn = most_runs_in_row(source.width) * source.height + 1;
    if (!(reserve(shown_, source_pixels) && reserve(column_taps_, columns) &&
          reserve(row_taps_, rows) && reserve(column_spans_, static_cast<size_t>(source.width)) &&
          reserve(row_spans_, static_cast<size_t>(source.height)) &&
          reserve(column_runs_, columns) && reserve(column_run_at_, columns) &&
          reserve(run_colours_, columns) && reserve(drawn_, most_drawn) &&
          reserve(merged_, most_drawn) && reserve(boxes_, most_drawn))) {
        // Planned again at the next present().
        source_ = output_ = {};
        return false;
    }
    source_ = source;
    output_ = output;
    // The scaler works in these arrays without owning them, so it is planned only after every
    // reserve() has settled where they lie.
    scaler_.plan(source, output, place,
                 {column_taps_.data, row_taps_.data, column_spans_.data, row_spans_.data,
                  column_runs_.data, column_run_at_.data, run_colours_.data});
    return true;
}

bool Presenter::present(PixelTarget& target, const IndexedPicture& picture) {
    const scaling::Size output = target.size();
    if (output.width <= 0 || output.height <= 0) return true;
    Canvas canvas;
    bool kept = true;
    if (!target.canvas(output, canvas, kept)) {
        redraw_all_ = true;
        return target.failure() == nullptr;
    }
    if (output != output_ || picture.size != source_) {
        // Set before plan(), which may replace shown_ and lose its contents; if plan() fails, the
        // request for a full redraw also stays pending.
        redraw_all_ = true;
        out_of_memory_ = !plan(picture.size, output);
        if (out_of_memory_) return false;
    }
    if (!kept) redraw_all_ = true;
    if (scaler_.empty()) return true;

    drawn_count_ = 0;
    // A palette changed recolours pixels that did not change.
    if (redraw_all_ || picture.colours != colours_ ||
        !same_colours(picture.palette, shown_palette_, picture.colours)) {
        scaler_.draw_all(picture.indices, picture.palette, canvas.pixels, canvas.pitch);
        drawn_.data[drawn_count_++] = {0, 0, output.width, output.height};
        __builtin_memcpy(shown_.data, picture.indices,
                         static_cast<size_t>(source_.width) * source_.height);
        __builtin_memcpy(shown_palette_, picture.palette,
                         static_cast<size_t>(picture.colours) * sizeof(uint32_t));
        colours_ = picture.colours;
        redraw_all_ = false;
    } else {
        // Only around the source pixels that changed, so that the cost of a
        // frame follows what moved rather than the display's size.
        scaling::scan_changes(picture.indices, shown_.data, source_,
                              [this](int row, int first, int last) {
                                  const scaling::Rect r = scaler_.rect_for(row, first, last);
                                  // Nothing checks bounds here; plan() made the room. For a 320 x
                                  // 200 source that is (320 + 2) / 3 = 107 runs a row, so 107 *
                                  // 200 + 1 = 21401 rectangles.
                                  if (r.width > 0 && r.height > 0) drawn_.data[drawn_count_++] = r;
                              });
        const scaling::Rects drawn{drawn_.data, drawn_count_};
        scaling::SharpScaler::prefetch(drawn, canvas.pixels, canvas.pitch);
        for (const scaling::Rect& r : drawn)
            scaler_.draw(r, picture.indices, picture.palette, canvas.pixels, canvas.pitch);
    }
    if (drawn_count_ == 0) return true;
    scaling::Rects merged;
    if (target.takes_merged()) {
        // The merge overwrites its input, so it gets a copy and show() still receives the
        // rectangles as drawn.
        __builtin_memcpy(merged_.data, drawn_.data,
                         static_cast<size_t>(drawn_count_) * sizeof(scaling::Rect));
        merged.data = merged_.data;
        merged.count = scaling::merge_for_display(merged_.data, drawn_count_, boxes_.data);
    }
    target.show({drawn_.data, drawn_count_}, merged);
    return target.failure() == nullptr;
}

}  // namespace front_end
