#include "sixel_encoder.h"

#include <algorithm>
#include <charconv>

#include "cell_output.h"
#include "front_end/colour_distance.h"

namespace desktop {

namespace {

// A sixel is six pixels of one column, one bit each, top first, written as
// '?' (none) plus its bits.
constexpr int SIXEL_ROWS = 6;
constexpr char NO_PIXELS = '?';
// Below four repeats a run written out is no longer than its repeat.
constexpr int SHORTEST_REPEAT = 4;

void append_number(std::string& out, int n) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

void append_run(std::string& out, char sixel, int width) {
    if (width >= SHORTEST_REPEAT) {
        out += '!';
        append_number(out, width);
        out += sixel;
    } else {
        out.append(static_cast<size_t>(std::max(width, 0)), sixel);
    }
}

// Sixel colours are percentages.
int percent_of(uint32_t level_8bit) { return static_cast<int>((level_8bit * 100 + 127) / 255); }

}  // namespace

SixelEncoder::SixelEncoder(int colour_registers)
    : colour_registers_(std::clamp(colour_registers, 2, SIXEL_MAX_COLOUR_REGISTERS)) {
    first_run_.fill(-1);
}

void SixelEncoder::assign_registers(const IndexedFrame& frame) {
    std::array<int, 256> pixels_of_index{};
    for (int i = 0; i < vga::SCREEN_WIDTH * vga::SCREEN_HEIGHT; ++i)
        ++pixels_of_index[frame.window[i]];

    // The frame's distinct lit colours, the commonest first, so that a
    // budget too small for all keeps what covers the most. Black is the
    // image's background, register 0, and never painted.
    struct Colour {
        uint32_t rgb;
        int pixels;
        int reg = -1;
    };
    std::vector<Colour> colours;
    std::array<int, 256> colour_of_index{};
    for (int index = 0; index < 256; ++index) {
        if (pixels_of_index[static_cast<size_t>(index)] == 0) continue;
        const uint32_t rgb = rgb_of((*frame.dac)[static_cast<size_t>(index)]);
        if (rgb == 0) {
            register_of_index_[static_cast<size_t>(index)] = BLACK;
            continue;
        }
        auto same = std::find_if(colours.begin(), colours.end(),
                                 [rgb](const Colour& c) { return c.rgb == rgb; });
        if (same == colours.end()) same = colours.insert(colours.end(), Colour{rgb, 0});
        same->pixels += pixels_of_index[static_cast<size_t>(index)];
        colour_of_index[static_cast<size_t>(index)] = static_cast<int>(same - colours.begin());
    }
    std::vector<int> order(colours.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&colours](int a, int b) {
        return colours[static_cast<size_t>(a)].pixels > colours[static_cast<size_t>(b)].pixels;
    });
    const size_t kept = std::min(order.size(), static_cast<size_t>(colour_registers_ - 1));
    for (size_t r = 0; r < kept; ++r) {
        Colour& c = colours[static_cast<size_t>(order[r])];
        c.reg = static_cast<int>(r + 1);
        register_rgb_[r + 1] = c.rgb;
    }
    for (size_t r = kept; r < order.size(); ++r) {
        Colour& c = colours[static_cast<size_t>(order[r])];
        int best = -1;
        for (size_t k = 0; k < kept; ++k) {
            const Colour& candidate = colours[static_cast<size_t>(order[k])];
            if (best < 0 ||
                pc::squared_distance(c.rgb, candidate.rgb) <
                    pc::squared_distance(c.rgb, register_rgb_[static_cast<size_t>(best)]))
                best = candidate.reg;
        }
        c.reg = best;
    }
    for (int index = 0; index < 256; ++index) {
        if (pixels_of_index[static_cast<size_t>(index)] == 0 ||
            register_of_index_[static_cast<size_t>(index)] == BLACK)
            continue;
        const Colour& c = colours[static_cast<size_t>(colour_of_index[static_cast<size_t>(index)])];
        register_of_index_[static_cast<size_t>(index)] = static_cast<uint16_t>(c.reg);
    }
}

void SixelEncoder::select_register(int reg, std::string& out) {
    out += '#';
    append_number(out, reg);
    if (defined_[static_cast<size_t>(reg)]) return;
    // A register is defined where it is first used, which selects it too:
    // registers the image does not use are never sent.
    defined_[static_cast<size_t>(reg)] = true;
    const uint32_t rgb = register_rgb_[static_cast<size_t>(reg)];
    out += ";2";
    for (int shift : {16, 8, 0}) {
        out += ';';
        append_number(out, percent_of(rgb >> shift & 0xFF));
    }
}

void SixelEncoder::encode(const IndexedFrame& frame, const SixelScale& scale, std::string& out) {
    const int width = static_cast<int>(scale.source_column.size());
    const int height = static_cast<int>(scale.source_row.size());

    // Image columns that show one source column are worked out once.
    run_source_.clear();
    run_width_.clear();
    for (int x = 0; x < width; ++x) {
        const int source = scale.source_column[static_cast<size_t>(x)];
        if (!run_source_.empty() && run_source_.back() == source) {
            ++run_width_.back();
        } else {
            run_source_.push_back(source);
            run_width_.push_back(1);
        }
    }
    const size_t sixels_size = static_cast<size_t>(colour_registers_) * run_source_.size();
    if (sixels_.size() != sixels_size) sixels_.assign(sixels_size, 0);

    register_of_index_.fill(0);
    assign_registers(frame);
    defined_.fill(false);

    // P2 = 0: the pixels the image leaves unpainted are its background,
    // register 0, defined here as black; so black, most of the picture,
    // costs nothing, and each image covers the one before it whole. That
    // matters: a terminal that keeps images as objects (xterm) stacks one
    // whose background is see-through over the others, and draws the old
    // ones again, with registers the newer ones changed.
    out += "\033P0;0;0q\"1;1;";
    append_number(out, width);
    out += ';';
    append_number(out, height);
    out += "#0;2;0;0;0";
    defined_[0] = true;

    int pending_bands = 0;
    for (int top = 0; top < height; top += SIXEL_ROWS)
        encode_band(top, frame, scale, out, pending_bands);
    out += "\033\\";
}

void SixelEncoder::encode_band(int top, const IndexedFrame& frame, const SixelScale& scale,
                               std::string& out, int& pending_bands) {
    const int runs = static_cast<int>(run_source_.size());
    const int rows = std::min(SIXEL_ROWS, static_cast<int>(scale.source_row.size()) - top);
    band_registers_.clear();
    // A band covers a few source rows; each is read once, with the bits of
    // the band's rows that show it.
    for (int k = 0; k < rows;) {
        const int source_y = scale.source_row[static_cast<size_t>(top + k)];
        int mask = 0;
        for (; k < rows && scale.source_row[static_cast<size_t>(top + k)] == source_y; ++k)
            mask |= 1 << k;
        const uint8_t* row = frame.window + source_y * vga::SCREEN_WIDTH;
        for (int i = 0; i < runs; ++i) {
            const int source_x = run_source_[static_cast<size_t>(i)];
            const int reg = register_of_index_[row[source_x]];
            if (reg == BLACK) continue;
            const size_t r = static_cast<size_t>(reg);
            if (first_run_[r] < 0) {
                band_registers_.push_back(reg);
                first_run_[r] = last_run_[r] = i;
            } else {
                first_run_[r] = std::min(first_run_[r], i);
                last_run_[r] = std::max(last_run_[r], i);
            }
            sixels_[r * static_cast<size_t>(runs) + static_cast<size_t>(i)] |=
                static_cast<uint8_t>(mask);
        }
    }
    if (band_registers_.empty()) {
        ++pending_bands;
        return;
    }
    out.append(static_cast<size_t>(pending_bands), '-');
    pending_bands = 1;

    std::sort(band_registers_.begin(), band_registers_.end());
    for (size_t n = 0; n < band_registers_.size(); ++n) {
        const int reg = band_registers_[n];
        const size_t r = static_cast<size_t>(reg);
        if (n > 0) out += '$';  // back to the band's start, for the next colour
        select_register(reg, out);
        uint8_t* sixels = &sixels_[r * static_cast<size_t>(runs)];
        const int first = first_run_[r], last = last_run_[r];
        int skipped = 0;
        for (int i = 0; i < first; ++i) skipped += run_width_[static_cast<size_t>(i)];
        append_run(out, NO_PIXELS, skipped);
        // Runs of the same sixel, however many source columns they span.
        char sixel = static_cast<char>(NO_PIXELS + sixels[first]);
        int width = 0;
        for (int i = first; i <= last; ++i) {
            const char next = static_cast<char>(NO_PIXELS + sixels[i]);
            if (next != sixel) {
                append_run(out, sixel, width);
                sixel = next;
                width = 0;
            }
            width += run_width_[static_cast<size_t>(i)];
            sixels[i] = 0;
        }
        append_run(out, sixel, width);
        first_run_[r] = -1;
    }
}

}  // namespace desktop
