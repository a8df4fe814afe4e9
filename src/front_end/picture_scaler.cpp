#include "picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace front_end {

namespace {

// Runs of changed source pixels closer than this are redrawn as one.
constexpr int MERGE_GAP = 6;

uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    if (weight == 0 || a == b) return a;
    const uint32_t keep = 256 - weight;
    const uint32_t red_blue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8 & 0xFF00FF;
    const uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8 & 0x00FF00;
    return 0xFF000000u | red_blue | green;
}

}  // namespace

PictureScaler::PictureScaler(desktop::Size source, int colours)
    : source_(source),
      shown_(static_cast<size_t>(source.width) * static_cast<size_t>(source.height)),
      shown_palette_(static_cast<size_t>(colours)) {}

void PictureScaler::plan_axis(int output, int source, int prescale, std::vector<Tap>& taps,
                              std::vector<Span>& spans) {
    // As a GPU samples an enlarged texture with linear filtering: the centre
    // of output pixel o falls at u in the enlarged picture's texels, between
    // texels t and t + 1, each of which belongs to one source pixel.
    const int texels = source * prescale;
    taps.assign(static_cast<size_t>(output), {});
    spans.assign(static_cast<size_t>(source), {output, 0});
    for (int o = 0; o < output; ++o) {
        const double u = (o + 0.5) * texels / output - 0.5;
        const double floor_u = std::floor(u);
        const int t0 = std::clamp(static_cast<int>(floor_u), 0, texels - 1);
        const int t1 = std::clamp(static_cast<int>(floor_u) + 1, 0, texels - 1);
        Tap tap{static_cast<uint16_t>(t0 / prescale), static_cast<uint16_t>(t1 / prescale), 0};
        if (tap.first != tap.second)
            tap.weight = static_cast<uint16_t>(std::lround((u - floor_u) * 256));
        if (tap.weight == 0) tap.second = tap.first;
        if (tap.weight == 256) tap = {tap.second, tap.second, 0};
        taps[static_cast<size_t>(o)] = tap;
        for (uint16_t s : {tap.first, tap.second}) {
            spans[s].begin = std::min(spans[s].begin, o);
            spans[s].end = std::max(spans[s].end, o + 1);
        }
    }
}

void PictureScaler::resize(int width, int height, bool square_pixels) {
    width_ = width;
    height_ = height;
    picture_ = desktop::fit_picture(width, height, square_pixels);
    const desktop::Prescale prescale = desktop::prescale_for(picture_, source_);
    plan_axis(picture_.width, source_.width, prescale.x, column_taps_, column_spans_);
    plan_axis(picture_.height, source_.height, prescale.y, row_taps_, row_spans_);
    full_ = true;
}

void PictureScaler::draw_rect(const desktop::Rect& r, const uint8_t* picture,
                              const uint32_t* palette, uint32_t* pixels, int pitch) const {
    const int stride = source_.width;
    for (int y = r.y; y < r.y + r.height; ++y) {
        const Tap& row = row_taps_[static_cast<size_t>(y - picture_.y)];
        const uint8_t* upper = picture + row.first * stride;
        const uint8_t* lower = picture + row.second * stride;
        uint32_t* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = r.x; x < r.x + r.width; ++x) {
            const Tap& column = column_taps_[static_cast<size_t>(x - picture_.x)];
            const uint32_t top =
                blend(palette[upper[column.first]], palette[upper[column.second]], column.weight);
            const uint32_t bottom = row.weight == 0
                                        ? top
                                        : blend(palette[lower[column.first]],
                                                palette[lower[column.second]], column.weight);
            out[x] = blend(top, bottom, row.weight);
        }
    }
}

const std::vector<desktop::Rect>& PictureScaler::draw(const uint8_t* picture,
                                                      const uint32_t* palette, uint32_t* pixels,
                                                      int pitch) {
    drawn_.clear();
    if (picture_.width <= 0 || picture_.height <= 0) return drawn_;
    const size_t palette_bytes = shown_palette_.size() * sizeof(uint32_t);
    if (full_ || std::memcmp(palette, shown_palette_.data(), palette_bytes) != 0) {
        for (int y = 0; y < height_; ++y)
            std::fill_n(pixels + static_cast<std::ptrdiff_t>(y) * pitch, width_, 0xFF000000u);
        draw_rect(picture_, picture, palette, pixels, pitch);
        drawn_.push_back({0, 0, width_, height_});
        full_ = false;
    } else {
        const int source_columns = source_.width;
        for (int row = 0; row < source_.height; ++row) {
            const uint8_t* now = picture + row * source_columns;
            const uint8_t* before = shown_.data() + row * source_columns;
            if (std::memcmp(now, before, static_cast<size_t>(source_columns)) == 0) continue;
            const Span& rows = row_spans_[static_cast<size_t>(row)];
            for (int c = 0; c < source_columns;) {
                if (now[c] == before[c]) {
                    ++c;
                    continue;
                }
                int last = c, gap = 0;
                for (int k = c + 1; k < source_columns && gap <= MERGE_GAP; ++k) {
                    if (now[k] != before[k]) {
                        last = k;
                        gap = 0;
                    } else {
                        ++gap;
                    }
                }
                // When the output is smaller than the source, a column may
                // feed no output pixel at all (an empty span), so the run's
                // extent is the union of every column's span, not the spans
                // of its two ends.
                Span columns{picture_.width, 0};
                for (int k = c; k <= last; ++k) {
                    const Span& span = column_spans_[static_cast<size_t>(k)];
                    columns.begin = std::min(columns.begin, span.begin);
                    columns.end = std::max(columns.end, span.end);
                }
                const desktop::Rect r{picture_.x + columns.begin, picture_.y + rows.begin,
                                      columns.end - columns.begin, rows.end - rows.begin};
                if (r.width > 0 && r.height > 0) {
                    draw_rect(r, picture, palette, pixels, pitch);
                    drawn_.push_back(r);
                }
                c = last + 1;
            }
        }
    }
    std::memcpy(shown_.data(), picture, shown_.size());
    std::memcpy(shown_palette_.data(), palette, palette_bytes);
    return drawn_;
}

}  // namespace front_end
