// The picture as block-element glyphs in the terminal's text colours.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "cell_output.h"
#include "front_end/colour_distance.h"
#include "front_end/frame_tracker.h"
#include "painter.h"
#include "terminal_colours.h"

namespace desktop {

namespace {

// Quadrant glyphs by mask: bit 0 upper left, 1 upper right, 2 lower left,
// 3 lower right; a set bit shows the foreground.
constexpr std::array<const char*, 16> QUADRANT_GLYPHS = {
    " ",      "\u2598", "\u259D", "\u2580", "\u2596", "\u258C", "\u259E", "\u259B",
    "\u2597", "\u259A", "\u2590", "\u259C", "\u2584", "\u2599", "\u259F", "\u2588"};
static_assert(QUADRANT_GLYPHS[0][0] == ' ' && QUADRANT_GLYPHS[0][1] == '\0',
              "no quadrant lit is a blank");
constexpr uint8_t ALL_QUADRANTS = 15;

// The difference in brightness (thousandths of a level) that makes an edge
// worth keeping in 16 colours: a step of the logo's ramp between a letter
// and its outline, not the slighter ones that shade a letter.
constexpr int EDGE_BRIGHTNESS_STEP = 30'000;
// How many pixel sides two colours share to be an edge of the picture
// rather than a star passing by.
constexpr uint16_t EDGE_MIN_PIXELS = 16;

// Which source pixels one cell's quadrant covers along one axis, and, the
// other way round, which cells each source pixel reaches.
struct Axis {
    std::vector<int> begin, end;             // per half cell: source pixels [begin, end)
    std::vector<int> first_cell, last_cell;  // per source pixel: cells it reaches
    int halves_per_cell = 2;

    // Each cell split in `per_cell` (2, or 1 where only half blocks are).
    void plan(int cells, int source, int per_cell) {
        halves_per_cell = per_cell;
        const int halves = per_cell * cells;
        begin.assign(static_cast<size_t>(halves), 0);
        end.assign(static_cast<size_t>(halves), 0);
        first_cell.assign(static_cast<size_t>(source), cells);
        last_cell.assign(static_cast<size_t>(source), -1);
        for (int h = 0; h < halves; ++h) {
            const int b = h * source / halves;
            const int e = std::max(b + 1, (h + 1) * source / halves);
            begin[static_cast<size_t>(h)] = b;
            end[static_cast<size_t>(h)] = e;
            for (int p = b; p < e; ++p) {
                first_cell[static_cast<size_t>(p)] =
                    std::min(first_cell[static_cast<size_t>(p)], h / per_cell);
                last_cell[static_cast<size_t>(p)] =
                    std::max(last_cell[static_cast<size_t>(p)], h / per_cell);
            }
        }
    }
};

class SymbolPainter final : public Painter {
  public:
    SymbolPainter(ColourDepth depth, Glyphs glyphs) : depth_(depth), glyphs_(glyphs) {}

    void resize(const CellGrid& grid) override {
        grid_ = grid;
        rect_ = fit_picture_in_cells(grid);
        columns_.plan(rect_.columns, vga::SCREEN_WIDTH, glyphs_ == Glyphs::quadrants ? 2 : 1);
        rows_.plan(rect_.rows, vga::SCREEN_HEIGHT, glyphs_ == Glyphs::spaces ? 1 : 2);
        cells_.assign(static_cast<size_t>(rect_.columns * rect_.rows), Cell{});
        dirty_.assign(cells_.size(), 0);
        shown_.forget();
    }

    void paint(const uint8_t* window, const pc::DacPalette& dac, std::string& out) override {
        if (rect_.columns <= 0 || rect_.rows <= 0) return;
        const bool full = shown_.nothing_shown();
        bool palette_changed = shown_.palette_changed(dac);
        if (depth_ == ColourDepth::ansi_16) {
            palette_changed = choose_16_colours(window, dac) || palette_changed;
        } else if (palette_changed) {
            for (int i = 0; i < 256; ++i)
                colours_[static_cast<size_t>(i)] = rgb_of(dac[static_cast<size_t>(i)]);
        }
        if (palette_changed) {
            std::fill(dirty_.begin(), dirty_.end(), 1);
        } else {
            mark_changes(window);
        }
        if (full) {
            // The letterbox is black whatever the terminal's own background
            // (and its palette's "black").
            out += "\033[0;" + colour_parameters(BLACK, depth_, true) + "m\033[2J";
            cursor_known_ = false;
            fg_ = UNKNOWN;
            bg_ = BLACK;
            // A cleared screen is black cells.
            std::fill(cells_.begin(), cells_.end(), Cell{});
        }
        for (int row = 0; row < rect_.rows; ++row) {
            for (int column = 0; column < rect_.columns; ++column) {
                const size_t at = static_cast<size_t>(row * rect_.columns + column);
                if (!dirty_[at]) continue;
                dirty_[at] = 0;
                const Cell cell = cell_at(window, row, column);
                if (cell == cells_[at]) continue;
                cells_[at] = cell;
                emit(out, rect_.row + row, rect_.column + column, cell);
            }
        }
        shown_.commit(window, dac);
    }

  private:
    static constexpr uint32_t UNKNOWN = 0xFFFFFFFF;

    // What one cell shows: a glyph, and the colours its lit and unlit
    // quadrants have (an all-lit cell has no background to show, an unlit
    // one no foreground: those are BLACK here).
    struct Cell {
        uint8_t mask = 0;
        uint32_t fg = BLACK, bg = BLACK;
        bool operator==(const Cell&) const = default;
    };

    // In 16 colours, what each index shows: its nearest colour (never black
    // for a colour that is not), except where that would erase an edge of
    // the picture. The logo's blue-grey ramp falls on three greys, so a
    // letter's lower half would take the grey of its outline and the letters
    // would merge: where two indices meet along an edge (not a star's dot
    // passing by) and differ clearly but fall on the same colour, the darker
    // takes the nearest colour darker still (the lighter one lighter, where
    // there is none). The cells then choose among these colours, so that
    // what is black and what is not stays so. Returns whether any index
    // shows another colour than before.
    bool choose_16_colours(const uint8_t* window, const pc::DacPalette& dac) {
        std::array<uint32_t, 256> chosen{};
        std::array<int, 256> level{};
        for (size_t i = 0; i < 256; ++i) {
            const uint32_t rgb = rgb_of(dac[i]);
            chosen[i] = shown_in_16(rgb);
            level[i] = brightness(rgb);
        }
        // Edges between indices that would look the same, as pixels that meet.
        std::array<uint16_t, 256 * 256>& meetings = *meetings_;
        std::fill(meetings.begin(), meetings.end(), 0);
        const auto meet = [&](uint8_t a, uint8_t b) {
            if (a == b || chosen[a] != chosen[b] ||
                std::abs(level[a] - level[b]) < EDGE_BRIGHTNESS_STEP)
                return;
            uint16_t& count = meetings[static_cast<size_t>(std::min(a, b) * 256 + std::max(a, b))];
            if (count < UINT16_MAX) ++count;
        };
        for (int y = 0; y < vga::SCREEN_HEIGHT; ++y) {
            const uint8_t* row = window + y * vga::SCREEN_WIDTH;
            for (int x = 0; x < vga::SCREEN_WIDTH; ++x) {
                if (x + 1 < vga::SCREEN_WIDTH) meet(row[x], row[x + 1]);
                if (y + 1 < vga::SCREEN_HEIGHT) meet(row[x], row[x + vga::SCREEN_WIDTH]);
            }
        }
        std::array<uint32_t, 256> shown = chosen;
        for (size_t pair = 0; pair < meetings.size(); ++pair) {
            if (meetings[pair] < EDGE_MIN_PIXELS) continue;
            size_t darker = pair / 256, lighter = pair % 256;
            if (level[darker] > level[lighter]) std::swap(darker, lighter);
            const uint32_t rgb = rgb_of(dac[darker]);
            const int below = brightness(chosen[darker]);
            const int darker_still = nearest_ansi(
                rgb, [below](int i) { return i != 0 && brightness(ansi_colour(i)) < below; });
            if (darker_still >= 0) {
                shown[darker] = ansi_colour(darker_still);
                continue;
            }
            const int lighter_still = nearest_ansi(rgb_of(dac[lighter]), [below](int i) {
                return brightness(ansi_colour(i)) > below;
            });
            if (lighter_still >= 0) shown[lighter] = ansi_colour(lighter_still);
        }
        const bool changed_colours = shown != colours_;
        colours_ = shown;
        return changed_colours;
    }

    void mark_changes(const uint8_t* window) {
        for (int y = 0; y < vga::SCREEN_HEIGHT; ++y) {
            const uint8_t* now = window + y * vga::SCREEN_WIDTH;
            const uint8_t* before = shown_.shown_window() + y * vga::SCREEN_WIDTH;
            if (std::memcmp(now, before, vga::SCREEN_WIDTH) == 0) continue;
            const int first_row = rows_.first_cell[static_cast<size_t>(y)];
            const int last_row = rows_.last_cell[static_cast<size_t>(y)];
            for (int x = 0; x < vga::SCREEN_WIDTH; ++x) {
                if (now[x] == before[x]) continue;
                for (int r = first_row; r <= last_row; ++r)
                    for (int c = columns_.first_cell[static_cast<size_t>(x)];
                         c <= columns_.last_cell[static_cast<size_t>(x)]; ++c)
                        dirty_[static_cast<size_t>(r * rect_.columns + c)] = 1;
            }
        }
    }

    // The colour a quadrant (with Glyphs::spaces, a cell) shows: the
    // commonest lit colour in its block, so that a single star's dot is
    // never lost; black when none is lit.
    uint32_t quadrant_colour(const uint8_t* window, int half_row, int half_column) const {
        uint32_t seen[8];
        int counts[8];
        int kinds = 0;
        for (int y = rows_.begin[static_cast<size_t>(half_row)];
             y < rows_.end[static_cast<size_t>(half_row)]; ++y) {
            for (int x = columns_.begin[static_cast<size_t>(half_column)];
                 x < columns_.end[static_cast<size_t>(half_column)]; ++x) {
                const uint32_t colour = colours_[window[y * vga::SCREEN_WIDTH + x]];
                if (colour == BLACK) continue;
                int k = 0;
                while (k < kinds && seen[k] != colour) ++k;
                if (k == kinds) {
                    if (kinds == 8) continue;
                    seen[kinds] = colour;
                    counts[kinds++] = 0;
                }
                ++counts[k];
            }
        }
        if (kinds == 0) return BLACK;
        int best = 0;
        for (int k = 1; k < kinds; ++k)
            if (counts[k] > counts[best]) best = k;
        return seen[best];
    }

    // The glyph and two colours closest to the cell's four quadrants: the
    // two colours that cover most of it, black kept as the background.
    Cell cell_at(const uint8_t* window, int row, int column) const {
        if (glyphs_ == Glyphs::spaces) return Cell{0, BLACK, quadrant_colour(window, row, column)};
        uint32_t quadrant[4];
        for (int q = 0; q < 4; ++q)
            quadrant[q] = quadrant_colour(
                window, 2 * row + q / 2,
                columns_.halves_per_cell * column + q % 2 * (columns_.halves_per_cell - 1));
        uint32_t kinds[4];
        int counts[4] = {};
        int n = 0;
        for (uint32_t colour : quadrant) {
            int k = 0;
            while (k < n && kinds[k] != colour) ++k;
            if (k == n) kinds[n++] = colour;
            ++counts[k];
        }
        if (n == 1) return quadrant[0] == BLACK ? Cell{} : Cell{ALL_QUADRANTS, quadrant[0], BLACK};
        int first = 0;
        for (int k = 1; k < n; ++k)
            if (counts[k] > counts[first]) first = k;
        int second = first == 0 ? 1 : 0;
        for (int k = 0; k < n; ++k)
            if (k != first && counts[k] > counts[second]) second = k;
        uint32_t fg = kinds[first], bg = kinds[second];
        for (int k = 0; k < n; ++k)
            if (kinds[k] == BLACK && k != first && k != second) bg = BLACK;  // black stays
        if (fg == BLACK) std::swap(fg, bg);
        Cell cell{0, fg, bg};
        // In 16 colours, with black behind, all that is not black is lit:
        // a dark shade there is a colour of its own (an outline, a dim
        // star), and shown black it would thin the letters or be lost.
        const bool keep_lit = depth_ == ColourDepth::ansi_16 && bg == BLACK;
        for (int q = 0; q < 4; ++q) {
            const bool lit =
                quadrant[q] == fg ||
                (quadrant[q] != bg && (keep_lit || pc::squared_distance(quadrant[q], fg) <
                                                       pc::squared_distance(quadrant[q], bg)));
            if (lit) cell.mask = static_cast<uint8_t>(cell.mask | 1 << q);
        }
        if (cell.mask == ALL_QUADRANTS) cell.bg = BLACK;
        if (cell.mask == 0) cell = Cell{0, BLACK, bg};
        return cell;
    }

    void emit(std::string& out, int row, int column, const Cell& cell) {
        if (!cursor_known_ || row != row_ || column < column_) {
            move_to(out, row, column);
        } else if (column > column_) {
            out += "\033[";
            if (column - column_ > 1) out += std::to_string(column - column_);
            out += 'C';
        }
        std::string parameters;
        const bool shows_fg = cell.mask != 0, shows_bg = cell.mask != ALL_QUADRANTS;
        if (shows_fg && cell.fg != fg_) {
            parameters += colour_parameters(cell.fg, depth_, false);
            fg_ = cell.fg;
        }
        if (shows_bg && cell.bg != bg_) {
            if (!parameters.empty()) parameters += ';';
            parameters += colour_parameters(cell.bg, depth_, true);
            bg_ = cell.bg;
        }
        if (!parameters.empty()) out += "\033[" + parameters + 'm';
        out += QUADRANT_GLYPHS[cell.mask];
        row_ = row;
        column_ = column + 1;
        // At the last column the cursor waits to wrap: where it is then
        // depends on the terminal.
        cursor_known_ = column_ < grid_.columns;
    }

    ColourDepth depth_;
    Glyphs glyphs_;
    CellGrid grid_;
    CellRect rect_;
    Axis columns_, rows_;
    std::vector<Cell> cells_;
    std::vector<uint8_t> dirty_;
    std::array<uint32_t, 256> colours_{};  // what each index shows
    // How often two indices meet, worked out again every frame in 16 colours.
    std::unique_ptr<std::array<uint16_t, 256 * 256>> meetings_ =
        std::make_unique<std::array<uint16_t, 256 * 256>>();
    front_end::FrameTracker shown_;
    // What the terminal has now.
    bool cursor_known_ = false;
    int row_ = 0, column_ = 0;
    uint32_t fg_ = UNKNOWN, bg_ = UNKNOWN;
};

}  // namespace

std::unique_ptr<Painter> make_symbol_painter(ColourDepth depth, Glyphs glyphs) {
    return std::make_unique<SymbolPainter>(depth, glyphs);
}

}  // namespace desktop
