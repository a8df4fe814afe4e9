#include "sharp_scaler.h"

namespace scaling {

namespace {

constexpr int MAX_PRESCALE = 16;

int factor_to_reach(int target, int source) {
    const int f = (target + source - 1) / source;
    return f < 1 ? 1 : (f > MAX_PRESCALE ? MAX_PRESCALE : f);
}

int clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    if (weight == 0 || a == b) return a;
    const uint32_t keep = 256 - weight;
    const uint32_t red_blue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8 & 0xFF00FF;
    const uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8 & 0x00FF00;
    return 0xFF000000u | red_blue | green;
}

// Copies `count` pixels. Most rows a partial draw copies are a few pixels
// wide, where a call to memcpy costs more than the copy: those are copied
// in overlapping blocks of four, which the compiler keeps inline.
void copy_pixels(uint32_t* to, const uint32_t* from, int count) {
    constexpr int BLOCK = 4;
    constexpr int SHORT_ROW = 64;
    if (count > SHORT_ROW) {
        __builtin_memcpy(to, from, static_cast<size_t>(count) * sizeof(uint32_t));
    } else if (count >= BLOCK) {
        for (int i = 0; i < count - BLOCK; i += BLOCK)
            __builtin_memcpy(to + i, from + i, BLOCK * sizeof(uint32_t));
        __builtin_memcpy(to + count - BLOCK, from + count - BLOCK, BLOCK * sizeof(uint32_t));
    } else {
        for (int i = 0; i < count; ++i) to[i] = from[i];
    }
}

void fill(uint32_t* to, int count, uint32_t colour) {
    for (int i = 0; i < count; ++i) to[i] = colour;
}

// As a GPU samples an enlarged texture with linear filtering: the centre of
// output pixel o falls at u = (o + 0.5) * texels / output - 0.5 in the
// enlarged picture's texels, between texels t and t + 1, each of which
// belongs to one source pixel. Worked out in whole numbers, as u's
// numerator over 2 * output, which gives what the same in doubles, floored
// and rounded half away from zero, gives.
void plan_axis(int output, int source, int prescale, Tap* taps, Span* spans) {
    const int texels = source * prescale;
    for (int s = 0; s < source; ++s) spans[s] = {output, 0};
    const int64_t denominator = 2 * static_cast<int64_t>(output);
    for (int o = 0; o < output; ++o) {
        const int64_t numerator = (2 * static_cast<int64_t>(o) + 1) * texels - output;
        const int64_t floor_u = numerator >= 0 ? numerator / denominator
                                               : -((denominator - 1 - numerator) / denominator);
        const int64_t remainder = numerator - floor_u * denominator;  // 0 <= it < denominator
        const int t0 = clamp(static_cast<int>(floor_u), 0, texels - 1);
        const int t1 = clamp(static_cast<int>(floor_u) + 1, 0, texels - 1);
        Tap tap{static_cast<uint16_t>(t0 / prescale), static_cast<uint16_t>(t1 / prescale), 0};
        if (tap.first != tap.second)
            tap.weight = static_cast<uint16_t>((512 * remainder + denominator) / (2 * denominator));
        if (tap.weight == 0) tap.second = tap.first;
        if (tap.weight == 256) tap = {tap.second, tap.second, 0};
        taps[o] = tap;
        const uint16_t sources[] = {tap.first, tap.second};
        for (const uint16_t s : sources) {
            if (o < spans[s].begin) spans[s].begin = o;
            if (o + 1 > spans[s].end) spans[s].end = o + 1;
        }
    }
}

}  // namespace

Prescale prescale_for(const Rect& target, Size source) {
    return {factor_to_reach(target.width, source.width),
            factor_to_reach(target.height, source.height)};
}

void SharpScaler::plan(Size source, Size output, Rect place, const ScalerMemory& memory) {
    source_ = source;
    output_ = output;
    place_ = place;
    memory_ = memory;
    column_runs_ = 0;
    if (empty()) return;
    const Prescale prescale = prescale_for(place_, source_);
    plan_axis(place_.width, source_.width, prescale.x, memory_.column_taps, memory_.column_spans);
    plan_axis(place_.height, source_.height, prescale.y, memory_.row_taps, memory_.row_spans);
    plan_column_runs();
}

void SharpScaler::plan_column_runs() {
    Run* runs = memory_.column_runs;
    for (int column = 0; column < place_.width; ++column) {
        const Tap& tap = memory_.column_taps[column];
        if (column_runs_ == 0 || runs[column_runs_ - 1].tap != tap)
            runs[column_runs_++] = {column, column, tap};
        runs[column_runs_ - 1].end = column + 1;
        memory_.column_run_at[column] = column_runs_ - 1;
    }
}

Rect SharpScaler::rect_for(int row, int first, int last) const {
    // When the output is smaller than the source, a column may feed no
    // output pixel at all (an empty span), so a run's extent is the union
    // of every column's span, not the spans of its two ends.
    Span columns{place_.width, 0};
    for (int k = first; k <= last; ++k) {
        const Span& span = memory_.column_spans[k];
        if (span.begin < columns.begin) columns.begin = span.begin;
        if (span.end > columns.end) columns.end = span.end;
    }
    const Span& rows = memory_.row_spans[row];
    return {place_.x + columns.begin, place_.y + rows.begin, columns.end - columns.begin,
            rows.end - rows.begin};
}

void SharpScaler::draw_all(const uint8_t* picture, const uint32_t* palette, uint32_t* pixels,
                           int pitch) {
    // Black bars around the picture, each pixel written once.
    constexpr uint32_t BLACK = 0xFF000000u;
    const int place_right = place_.x + place_.width;
    for (int y = 0; y < output_.height; ++y) {
        uint32_t* out = pixels + static_cast<ptrdiff_t>(y) * pitch;
        if (y < place_.y || y >= place_.y + place_.height) {
            fill(out, output_.width, BLACK);
        } else {
            fill(out, place_.x, BLACK);
            fill(out + place_right, output_.width - place_right, BLACK);
        }
    }
    draw(place_, picture, palette, pixels, pitch);
}

void SharpScaler::draw(const Rect& r, const uint8_t* picture, const uint32_t* palette,
                       uint32_t* pixels, int pitch) {
    // An enlarged picture is mostly blocks of one colour: the columns of a
    // run read the same source pixels, so a row's colours are worked out
    // once a run. Locals rather than members and `r`: a pixel stored may be
    // any int to the compiler, which would load those again after it.
    const int left = r.x - place_.x, width = r.width;
    const int top = r.y - place_.y, bottom = top + r.height;
    const int stride = source_.width;
    const Tap* row_taps = memory_.row_taps;
    const int* run_at = memory_.column_run_at + left;  // each column's run
    const int first_index = run_at[0];
    const Run* first_run = memory_.column_runs + first_index;
    const int runs = run_at[width - 1] - first_index + 1;
    uint32_t* run_colours = memory_.run_colours;
    uint32_t* out = pixels + static_cast<ptrdiff_t>(r.y) * pitch + r.x;
    const Tap* made_row = nullptr;  // the source rows of `made`
    const uint32_t* made = nullptr;
    for (int y = top; y < bottom; ++y, out += pitch) {
        const Tap& row = row_taps[y];
        // A row that reads the same source rows as the last one made is
        // that row again, as most rows of a block are: a copy of it costs
        // less than its colours.
        if (made_row != nullptr && row == *made_row) {
            copy_pixels(out, made, width);
            continue;
        }
        made_row = &row;
        made = out;
        const uint8_t* upper = picture + row.first * stride;
        const uint8_t* lower = picture + row.second * stride;
        for (int i = 0; i < runs; ++i) {
            const Tap column = first_run[i].tap;
            // Blends only where a run or a row sits between two source
            // pixels; the rest are a palette entry as it is.
            uint32_t colour = palette[upper[column.first]];
            if (column.weight != 0)
                colour = blend(colour, palette[upper[column.second]], column.weight);
            if (row.weight != 0) {
                uint32_t below = palette[lower[column.first]];
                if (column.weight != 0)
                    below = blend(below, palette[lower[column.second]], column.weight);
                colour = blend(colour, below, row.weight);
            }
            run_colours[i] = colour;
        }
        // Each pixel its run's colour, looked up: a partial draw's runs
        // are a pixel or a few, where a fill a run costs more in its loop
        // than in its pixels.
        for (int x = 0; x < width; ++x) out[x] = run_colours[run_at[x] - first_index];
    }
}

void SharpScaler::prefetch(Rects rects, uint32_t* pixels, int pitch) {
    for (const Rect& r : rects) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            const uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
            __builtin_prefetch(row + r.x, 1);
            __builtin_prefetch(row + r.x + r.width - 1, 1);
        }
    }
}

}  // namespace scaling
