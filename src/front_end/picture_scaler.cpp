#include "picture_scaler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace front_end {

namespace {

// Runs of changed source pixels this close are redrawn as one: their
// rectangles would share the blended columns between them anyway.
constexpr int MERGE_GAP = 1;

uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    if (weight == 0 || a == b) return a;
    const uint32_t keep = 256 - weight;
    const uint32_t red_blue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8 & 0xFF00FF;
    const uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8 & 0x00FF00;
    return 0xFF000000u | red_blue | green;
}

// The first of columns `c` to `count` where rows `now` and `before` differ,
// or `count`. A row holds a star or two, if any: its bytes are compared
// 32 at a time, and the first that differs found from the xor of a word.
int first_difference(const uint8_t* now, const uint8_t* before, int c, int count) {
    constexpr int WORD = sizeof(uint64_t);
    constexpr int BLOCK = 4 * WORD;
    const auto changed = [&](int at) {
        uint64_t now_word = 0, before_word = 0;
        std::memcpy(&now_word, now + at, WORD);
        std::memcpy(&before_word, before + at, WORD);
        return now_word ^ before_word;
    };
    for (; c + BLOCK <= count; c += BLOCK)
        if ((changed(c) | changed(c + WORD) | changed(c + 2 * WORD) | changed(c + 3 * WORD)) != 0)
            break;
    for (; c + WORD <= count; c += WORD) {
        const uint64_t bits = changed(c);
        if (bits == 0) continue;
        // The first byte in memory is the word's lowest on a little-endian
        // machine, its highest on a big-endian one.
        const int bit = std::endian::native == std::endian::little ? std::countr_zero(bits)
                                                                   : std::countl_zero(bits);
        return c + bit / 8;
    }
    for (; c < count; ++c)
        if (now[c] != before[c]) return c;
    return count;
}

// Copies `count` pixels. Most rows a partial draw copies are a few pixels
// wide, where a call to memcpy costs more than the copy: those are copied
// in overlapping blocks of four, which the compiler keeps inline.
void copy_pixels(uint32_t* to, const uint32_t* from, int count) {
    constexpr int BLOCK = 4;
    constexpr int SHORT_ROW = 64;
    if (count > SHORT_ROW) {
        std::memcpy(to, from, static_cast<size_t>(count) * sizeof(uint32_t));
    } else if (count >= BLOCK) {
        for (int i = 0; i < count - BLOCK; i += BLOCK)
            std::memcpy(to + i, from + i, BLOCK * sizeof(uint32_t));
        std::memcpy(to + count - BLOCK, from + count - BLOCK, BLOCK * sizeof(uint32_t));
    } else {
        for (int i = 0; i < count; ++i) to[i] = from[i];
    }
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
    plan_column_runs();
    run_colours_.resize(column_runs_.size());
    full_ = true;
}

void PictureScaler::plan_column_runs() {
    column_runs_.clear();
    column_run_at_.resize(column_taps_.size());
    for (size_t o = 0; o < column_taps_.size(); ++o) {
        const int column = static_cast<int>(o);
        if (column_runs_.empty() || column_runs_.back().tap != column_taps_[o])
            column_runs_.push_back({column, column, column_taps_[o]});
        column_runs_.back().end = column + 1;
        column_run_at_[o] = static_cast<int>(column_runs_.size()) - 1;
    }
}

void PictureScaler::draw_rect(const desktop::Rect& r, const uint8_t* picture,
                              const uint32_t* palette, uint32_t* pixels, int pitch) {
    // An enlarged picture is mostly blocks of one colour: the columns of a
    // run read the same source pixels, so a row's colours are worked out
    // once a run. Locals rather than members and `r`: a pixel stored may be
    // any int to the compiler, which would load those again after it.
    const int left = r.x - picture_.x, width = r.width;
    const int top = r.y - picture_.y, bottom = top + r.height;
    const int stride = source_.width;
    const Tap* row_taps = row_taps_.data();
    const int* run_at = column_run_at_.data() + left;  // each column's run
    const int first_index = run_at[0];
    const Run* first_run = column_runs_.data() + first_index;
    const int runs = run_at[width - 1] - first_index + 1;
    uint32_t* run_colours = run_colours_.data();
    uint32_t* out = pixels + static_cast<std::ptrdiff_t>(r.y) * pitch + r.x;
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

const std::vector<desktop::Rect>& PictureScaler::draw(const uint8_t* picture,
                                                      const uint32_t* palette, uint32_t* pixels,
                                                      int pitch) {
    drawn_.clear();
    if (picture_.width <= 0 || picture_.height <= 0) return drawn_;
    const size_t palette_bytes = shown_palette_.size() * sizeof(uint32_t);
    if (full_ || std::memcmp(palette, shown_palette_.data(), palette_bytes) != 0) {
        // Black bars around the picture, each pixel written once.
        constexpr uint32_t BLACK = 0xFF000000u;
        const int picture_right = picture_.x + picture_.width;
        for (int y = 0; y < height_; ++y) {
            uint32_t* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
            if (y < picture_.y || y >= picture_.y + picture_.height) {
                std::fill_n(out, width_, BLACK);
            } else {
                std::fill_n(out, picture_.x, BLACK);
                std::fill(out + picture_right, out + width_, BLACK);
            }
        }
        draw_rect(picture_, picture, palette, pixels, pitch);
        drawn_.push_back({0, 0, width_, height_});
        full_ = false;
    } else {
        const int source_columns = source_.width;
        for (int row = 0; row < source_.height; ++row) {
            const uint8_t* now = picture + row * source_columns;
            uint8_t* before = shown_.data() + row * source_columns;
            int c = first_difference(now, before, 0, source_columns);
            const Span& rows = row_spans_[static_cast<size_t>(row)];
            while (c < source_columns) {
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
                // of its two ends. Only the runs that changed need keeping
                // (draw_rect reads `picture` alone): the pixels between
                // them are the same.
                Span columns{picture_.width, 0};
                for (int k = c; k <= last; ++k) {
                    const Span& span = column_spans_[static_cast<size_t>(k)];
                    columns.begin = std::min(columns.begin, span.begin);
                    columns.end = std::max(columns.end, span.end);
                    before[k] = now[k];
                }
                const desktop::Rect r{picture_.x + columns.begin, picture_.y + rows.begin,
                                      columns.end - columns.begin, rows.end - rows.begin};
                if (r.width > 0 && r.height > 0) drawn_.push_back(r);
                c = first_difference(now, before, last + 1, source_columns);
            }
        }
        // Between frames the output leaves the caches (the program sleeps,
        // the display server copies), and each row of a rectangle is a line
        // of its own: drawn straight away, every row would wait for its
        // line in turn. Asked for all at once first, they come together.
        for (const desktop::Rect& r : drawn_) {
            for (int y = r.y; y < r.y + r.height; ++y) {
                const uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
                __builtin_prefetch(row + r.x, 1);
                __builtin_prefetch(row + r.x + r.width - 1, 1);
            }
        }
        for (const desktop::Rect& r : drawn_) draw_rect(r, picture, palette, pixels, pitch);
        return drawn_;
    }
    std::memcpy(shown_.data(), picture, shown_.size());
    std::memcpy(shown_palette_.data(), palette, palette_bytes);
    return drawn_;
}

namespace {

// Of the rectangles kept so far, how many of the latest a new one may join:
// in reading order, those are the ones above and beside it, where the
// nearest are; the pass stays linear in the rectangles.
constexpr size_t MERGE_CANDIDATES = 16;

// A rectangle as merge_pass weighs it: its edges and area worked out once,
// not for each of the candidates it is weighed against.
struct Box {
    int left, top, right, bottom;
    int64_t area;
};

Box box_of(const desktop::Rect& r) {
    return {r.x, r.y, r.x + r.width, r.y + r.height, static_cast<int64_t>(r.width) * r.height};
}

// One pass in reading order: each rectangle joins the latest kept one
// whose bounding box with it wastes at most `waste` pixels, and goes on
// growing while it finds more.
void merge_pass(std::vector<desktop::Rect>& rects, int64_t waste) {
    std::vector<Box> kept;
    kept.reserve(rects.size());
    for (const desktop::Rect& drawn : rects) {
        Box r = box_of(drawn);
        for (bool grown = true; grown;) {
            grown = false;
            const size_t oldest =
                kept.size() > MERGE_CANDIDATES ? kept.size() - MERGE_CANDIDATES : 0;
            for (size_t i = kept.size(); i-- > oldest;) {
                const Box& k = kept[i];
                const int left = std::min(k.left, r.left), top = std::min(k.top, r.top);
                const int right = std::max(k.right, r.right);
                const int bottom = std::max(k.bottom, r.bottom);
                const int64_t area = static_cast<int64_t>(right - left) * (bottom - top);
                if (area - k.area - r.area <= waste) {
                    r = {left, top, right, bottom, area};
                    // The candidates are the last few: shifting those after
                    // it down in place costs less than erase()'s call.
                    for (size_t j = i + 1; j < kept.size(); ++j) kept[j - 1] = kept[j];
                    kept.pop_back();
                    grown = true;
                    break;
                }
            }
        }
        kept.push_back(r);
    }
    rects.resize(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        const Box& k = kept[i];
        rects[i] = {k.left, k.top, k.right - k.left, k.bottom - k.top};
    }
}

// Sorts `rects` by their top, then their left edge. The rectangles a draw
// returns come in that order but for ties (an output smaller than the
// source), and sorting them again costs a quarter of a merge: those in
// order, none tied, are left as they are, which is what the sort gives.
void sort_in_reading_order(std::vector<desktop::Rect>& rects) {
    const auto before = [](const desktop::Rect& a, const desktop::Rect& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    };
    const auto not_strictly_before = [&before](const desktop::Rect& a, const desktop::Rect& b) {
        return !before(a, b);
    };
    if (std::adjacent_find(rects.begin(), rects.end(), not_strictly_before) == rects.end()) return;
    std::sort(rects.begin(), rects.end(), before);
}

}  // namespace

void merge_for_display(std::vector<desktop::Rect>& drawn, int waste_pixels, int max_rects) {
    // In reading order, so that neighbours meet while still small.
    sort_in_reading_order(drawn);
    int64_t waste = waste_pixels;
    merge_pass(drawn, waste);
    while (static_cast<int>(drawn.size()) > std::max(max_rects, 1)) {
        waste = std::max<int64_t>(waste * 2, 1);
        sort_in_reading_order(drawn);
        merge_pass(drawn, waste);
    }
}

}  // namespace front_end
