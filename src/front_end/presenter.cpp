#include "presenter.h"

#include <cstring>

#include "front_end/picture_layout.h"
#include "front_end/scaling/change_scan.h"

namespace front_end {

void Presenter::plan(scaling::Size source, scaling::Size output) {
    source_ = source;
    output_ = output;
    const scaling::Rect place = desktop::fit_picture(output.width, output.height, square_pixels_);
    const auto columns = static_cast<size_t>(place.width > 0 ? place.width : 0);
    const auto rows = static_cast<size_t>(place.height > 0 ? place.height : 0);
    column_taps_.resize(columns);
    row_taps_.resize(rows);
    column_spans_.resize(static_cast<size_t>(source.width));
    row_spans_.resize(static_cast<size_t>(source.height));
    column_runs_.resize(columns);
    column_run_at_.resize(columns);
    run_colours_.resize(columns);
    scaler_.plan(source, output, place,
                 {column_taps_.data(), row_taps_.data(), column_spans_.data(), row_spans_.data(),
                  column_runs_.data(), column_run_at_.data(), run_colours_.data()});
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
        plan(picture.size, output);
        redraw_all_ = true;
    }
    if (!kept) redraw_all_ = true;
    if (scaler_.empty()) return true;

    drawn_.clear();
    // A palette changed recolours pixels that did not change.
    const size_t palette_bytes = static_cast<size_t>(picture.colours) * sizeof(uint32_t);
    if (redraw_all_ || picture.colours != colours_ ||
        std::memcmp(picture.palette, shown_palette_.data(), palette_bytes) != 0) {
        scaler_.draw_all(picture.indices, picture.palette, canvas.pixels, canvas.pitch);
        drawn_.push_back({0, 0, output.width, output.height});
        shown_.assign(picture.indices,
                      picture.indices + static_cast<size_t>(source_.width) * source_.height);
        shown_palette_.assign(picture.palette, picture.palette + picture.colours);
        colours_ = picture.colours;
        redraw_all_ = false;
    } else {
        // Only around the source pixels that changed, so that the cost of a
        // frame follows what moved rather than the display's size.
        scaling::scan_changes(picture.indices, shown_.data(), source_,
                              [this](int row, int first, int last) {
                                  const scaling::Rect r = scaler_.rect_for(row, first, last);
                                  if (r.width > 0 && r.height > 0) drawn_.push_back(r);
                              });
        const scaling::Rects drawn{drawn_.data(), static_cast<int>(drawn_.size())};
        scaling::SharpScaler::prefetch(drawn, canvas.pixels, canvas.pitch);
        for (const scaling::Rect& r : drawn)
            scaler_.draw(r, picture.indices, picture.palette, canvas.pixels, canvas.pitch);
    }
    if (drawn_.empty()) return true;
    scaling::Rects merged;
    if (target.takes_merged()) {
        merged_ = drawn_;
        boxes_.resize(merged_.size());
        merged.data = merged_.data();
        merged.count = scaling::merge_for_display(merged_.data(), static_cast<int>(merged_.size()),
                                                  boxes_.data());
    }
    target.show({drawn_.data(), static_cast<int>(drawn_.size())}, merged);
    return target.failure() == nullptr;
}

}  // namespace front_end
