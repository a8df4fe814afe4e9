#include "terminal_picture.h"

#include <sixel.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "picture_layout.h"
#include "png_image.h"
#include "rgb.h"

namespace desktop {

namespace {

constexpr int SOURCE_PIXELS = vga::SCREEN_WIDTH * vga::SCREEN_HEIGHT;
constexpr uint32_t BLACK = 0x000000;
constexpr char CLEAR_IN_BLACK[] = "\033[0;40m\033[2J";

// A DAC entry as 0xRRGGBB.
uint32_t rgb_of(const pc::DacColor& c) {
    return pc::dac_to_argb(c.red, c.green, c.blue) & 0xFFFFFF;
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

// Cursor to a 0-based cell.
void move_to(std::string& out, int row, int column) {
    out += "\033[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, column + 1);
    out += 'H';
}

// Whether a window and a palette differ from the copies kept of them, which
// are then brought up to date.
bool changed(const uint8_t* window, const pc::DacPalette& dac, std::vector<uint8_t>& shown_window,
             pc::DacPalette& shown_dac) {
    if (std::memcmp(window, shown_window.data(), SOURCE_PIXELS) == 0 && dac == shown_dac)
        return false;
    std::memcpy(shown_window.data(), window, SOURCE_PIXELS);
    shown_dac = dac;
    return true;
}

// ----- symbols -------------------------------------------------------------

// Quadrant glyphs by mask: bit 0 upper left, 1 upper right, 2 lower left,
// 3 lower right; a set bit shows the foreground.
constexpr std::array<const char*, 16> QUADRANT_GLYPHS = {
    " ",      "\u2598", "\u259D", "\u2580", "\u2596", "\u258C", "\u259E", "\u259B",
    "\u2597", "\u259A", "\u2590", "\u259C", "\u2584", "\u2599", "\u259F", "\u2588"};
static_assert(QUADRANT_GLYPHS[0][0] == ' ' && QUADRANT_GLYPHS[0][1] == '\0',
              "no quadrant lit is a blank");
constexpr uint8_t ALL_QUADRANTS = 15;

// The xterm 256-colour cube's levels.
constexpr std::array<int, 6> CUBE_LEVELS = {0, 95, 135, 175, 215, 255};
// A terminal's 16 colours in ANSI order (red is 1, blue 4), as the PC's
// text modes show them.
constexpr std::array<int, 8> PC_COLOUR_OF_ANSI = {0, 4, 2, 6, 1, 5, 3, 7};

int distance(uint32_t a, uint32_t b) {
    const int dr = static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF);
    const int dg = static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

int nearest_cube_level(int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(CUBE_LEVELS[i] - v) < std::abs(CUBE_LEVELS[best] - v)) best = i;
    return best;
}

// One of a terminal's 16 colours, by ANSI number.
uint32_t ansi_colour(int i) {
    return pc::TEXT_COLOURS[static_cast<size_t>(PC_COLOUR_OF_ANSI[i % 8] + i / 8 * 8)];
}

// The difference in brightness (thousandths of a level) that makes an edge
// worth keeping in 16 colours: a step of the logo's ramp between a letter
// and its outline, not the slighter ones that shade a letter.
constexpr int EDGE_BRIGHTNESS_STEP = 30'000;
// How many pixel sides two colours share to be an edge of the picture
// rather than a star passing by.
constexpr uint16_t EDGE_MIN_PIXELS = 16;

// How bright a colour looks, in thousandths of a level.
int brightness(uint32_t rgb) {
    return 299 * static_cast<int>(rgb >> 16 & 0xFF) + 587 * static_cast<int>(rgb >> 8 & 0xFF) +
           114 * static_cast<int>(rgb & 0xFF);
}

// The ANSI number of the colour nearest `rgb` among those `allowed`, or -1
// when none is.
template <typename Allowed>
int nearest_ansi(uint32_t rgb, Allowed allowed) {
    int best = -1;
    for (int i = 0; i < 16; ++i)
        if (allowed(i) &&
            (best < 0 || distance(rgb, ansi_colour(i)) < distance(rgb, ansi_colour(best))))
            best = i;
    return best;
}

// In 16 colours, the colour shown for `rgb`: the nearest, and never black
// for a colour that is not, so that a dim star stays a dot.
uint32_t shown_in_16(uint32_t rgb) {
    if (rgb == BLACK) return BLACK;
    return ansi_colour(nearest_ansi(rgb, [](int i) { return i != 0; }));
}

// The SGR parameters that select `rgb` as the foreground (or background)
// at `depth`.
std::string colour_parameters(uint32_t rgb, ColourDepth depth, bool background) {
    const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    switch (depth) {
        case ColourDepth::true_colour:
            return std::string(background ? "48;2;" : "38;2;") + std::to_string(r) + ';' +
                   std::to_string(g) + ';' + std::to_string(b);
        case ColourDepth::palette_256: {
            const int cr = nearest_cube_level(r), cg = nearest_cube_level(g),
                      cb = nearest_cube_level(b);
            int index = 16 + 36 * cr + 6 * cg + cb;
            const uint32_t cube = static_cast<uint32_t>(CUBE_LEVELS[cr] << 16 |
                                                        CUBE_LEVELS[cg] << 8 | CUBE_LEVELS[cb]);
            const int grey_step = std::clamp(((r + g + b) / 3 - 8 + 5) / 10, 0, 23);
            const auto grey_level = static_cast<uint32_t>(8 + 10 * grey_step);
            if (distance(rgb, grey_level * 0x010101u) < distance(rgb, cube))
                index = 232 + grey_step;
            return std::string(background ? "48;5;" : "38;5;") + std::to_string(index);
        }
        case ColourDepth::ansi_16: {
            const int best = nearest_ansi(rgb, [](int) { return true; });
            const int base = (background ? 40 : 30) + (best >= 8 ? 60 : 0);
            return std::to_string(base + best % 8);
        }
    }
    return "";
}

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
        full_ = true;
    }

    void paint(const uint8_t* window, const pc::DacPalette& dac, std::string& out) override {
        if (rect_.columns <= 0 || rect_.rows <= 0) return;
        bool palette_changed = full_ || dac != shown_dac_;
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
        if (full_) {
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
        std::memcpy(shown_window_.data(), window, SOURCE_PIXELS);
        shown_dac_ = dac;
        full_ = false;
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
            const uint8_t* before = shown_window_.data() + y * vga::SCREEN_WIDTH;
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
            const bool lit = quadrant[q] == fg ||
                             (quadrant[q] != bg &&
                              (keep_lit || distance(quadrant[q], fg) < distance(quadrant[q], bg)));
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
            if (column - column_ > 1) append_number(out, column - column_);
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
    std::vector<uint8_t> shown_window_ = std::vector<uint8_t>(SOURCE_PIXELS);
    pc::DacPalette shown_dac_{};
    bool full_ = true;
    // What the terminal has now.
    bool cursor_known_ = false;
    int row_ = 0, column_ = 0;
    uint32_t fg_ = UNKNOWN, bg_ = UNKNOWN;
};

// ----- kitty ---------------------------------------------------------------

constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64, '=' padded. Hand-written: a dozen lines, where the
// libraries at hand offer none.
std::string base64(const std::vector<uint8_t>& data) {
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t left = data.size() - i;
        const uint32_t group = uint32_t{data[i]} << 16 |
                               (left > 1 ? uint32_t{data[i + 1]} << 8 : 0) |
                               (left > 2 ? data[i + 2] : 0);
        text += BASE64[group >> 18 & 63];
        text += BASE64[group >> 12 & 63];
        text += left > 1 ? BASE64[group >> 6 & 63] : '=';
        text += left > 2 ? BASE64[group & 63] : '=';
    }
    return text;
}

// The image id this program's frames go under: one, replaced each frame.
constexpr char KITTY_DELETE_ALL[] = "\033_Ga=d,d=A,q=2\033\\";
constexpr size_t KITTY_CHUNK = 4096;

class KittyPainter final : public Painter {
  public:
    void resize(const CellGrid& grid) override {
        rect_ = fit_picture_in_cells(grid);
        full_ = true;
    }

    void paint(const uint8_t* window, const pc::DacPalette& dac, std::string& out) override {
        if (!changed(window, dac, shown_window_, shown_dac_) && !full_) return;
        if (full_) out += CLEAR_IN_BLACK;
        full_ = false;
        png_.clear();
        if (!front_end::encode_png(window, dac, 1, 1, front_end::PngEffort::fast,
                                   [this](const uint8_t* data, size_t bytes) {
                                       png_.insert(png_.end(), data, data + bytes);
                                       return true;
                                   }))
            return;
        const std::string data = base64(png_);
        move_to(out, rect_.row, rect_.column);
        // Transmit and show as image 1, placement 1, over the picture's
        // cells, quietly (q=2), the cursor left where it is (C=1).
        for (size_t at = 0; at < data.size(); at += KITTY_CHUNK) {
            const bool last = at + KITTY_CHUNK >= data.size();
            out += "\033_G";
            if (at == 0) {
                out += "a=T,f=100,i=1,p=1,q=2,C=1,c=" + std::to_string(rect_.columns) +
                       ",r=" + std::to_string(rect_.rows) + ',';
            }
            out += last ? "m=0;" : "m=1;";
            out.append(data, at, KITTY_CHUNK);
            out += "\033\\";
        }
    }

    const char* leave_sequence() const override { return KITTY_DELETE_ALL; }

  private:
    CellRect rect_;
    std::vector<uint8_t> png_;
    std::vector<uint8_t> shown_window_ = std::vector<uint8_t>(SOURCE_PIXELS);
    pc::DacPalette shown_dac_{};
    bool full_ = true;
};

// ----- sixel ---------------------------------------------------------------

// Where the terminal does not report its pixels, a common cell size.
constexpr int ASSUMED_CELL_WIDTH_PX = 8;
constexpr int ASSUMED_CELL_HEIGHT_PX = 16;

int append_to_string(char* data, int size, void* out) {
    static_cast<std::string*>(out)->append(data, static_cast<size_t>(size));
    return 0;
}

class SixelPainter final : public Painter {
  public:
    SixelPainter() {
        if (sixel_dither_new(&dither_, 256, nullptr) != SIXEL_OK) dither_ = nullptr;
        if (sixel_output_new(&output_, append_to_string, &encoded_, nullptr) != SIXEL_OK)
            output_ = nullptr;
        if (dither_ != nullptr) sixel_dither_set_pixelformat(dither_, SIXEL_PIXELFORMAT_PAL8);
    }
    ~SixelPainter() override {
        if (dither_ != nullptr) sixel_dither_unref(dither_);
        if (output_ != nullptr) sixel_output_unref(output_);
    }
    SixelPainter(const SixelPainter&) = delete;
    SixelPainter& operator=(const SixelPainter&) = delete;

    void resize(const CellGrid& grid) override {
        fit_ = fit_sixel(grid);
        // Nearest neighbour: each source pixel becomes a block of one of
        // the two whole sizes nearest its share of the image, so the image
        // keeps the PC's palette and its 4:3 at any size.
        source_column_.resize(static_cast<size_t>(fit_.width_px));
        for (int x = 0; x < fit_.width_px; ++x)
            source_column_[static_cast<size_t>(x)] = x * vga::SCREEN_WIDTH / fit_.width_px;
        source_row_.resize(static_cast<size_t>(fit_.height_px));
        for (int y = 0; y < fit_.height_px; ++y)
            source_row_[static_cast<size_t>(y)] = y * vga::SCREEN_HEIGHT / fit_.height_px;
        enlarged_.assign(static_cast<size_t>(fit_.width_px * fit_.height_px), 0);
        full_ = true;
    }

    void paint(const uint8_t* window, const pc::DacPalette& dac, std::string& out) override {
        if (dither_ == nullptr || output_ == nullptr) return;
        if (!changed(window, dac, shown_window_, shown_dac_) && !full_) return;
        if (full_) out += CLEAR_IN_BLACK;
        full_ = false;

        // The colours in use, each once: few terminals have 256 registers,
        // and the frame has a few dozen indices but fewer colours.
        uint8_t palette[256 * 3] = {};
        int used = 0;
        std::array<uint8_t, 256> register_for_index{};
        std::array<bool, 256> index_seen{};
        for (int i = 0; i < SOURCE_PIXELS; ++i) index_seen[window[i]] = true;
        for (int index = 0; index < 256; ++index) {
            if (!index_seen[static_cast<size_t>(index)]) continue;
            const uint32_t rgb = rgb_of(dac[static_cast<size_t>(index)]);
            int r = 0;
            while (r < used && (palette[3 * r] << 16 | palette[3 * r + 1] << 8 |
                                palette[3 * r + 2]) != static_cast<int>(rgb))
                ++r;
            if (r == used) {
                palette[3 * used] = static_cast<uint8_t>(rgb >> 16);
                palette[3 * used + 1] = static_cast<uint8_t>(rgb >> 8);
                palette[3 * used + 2] = static_cast<uint8_t>(rgb);
                ++used;
            }
            register_for_index[static_cast<size_t>(index)] = static_cast<uint8_t>(r);
        }
        const int width = fit_.width_px;
        for (int y = 0; y < fit_.height_px; ++y) {
            uint8_t* row = &enlarged_[static_cast<size_t>(y * width)];
            const int source_y = source_row_[static_cast<size_t>(y)];
            if (y > 0 && source_y == source_row_[static_cast<size_t>(y - 1)]) {
                std::memcpy(row, row - width, static_cast<size_t>(width));
                continue;
            }
            const uint8_t* source = window + source_y * vga::SCREEN_WIDTH;
            for (int x = 0; x < width; ++x)
                row[x] = register_for_index[source[source_column_[static_cast<size_t>(x)]]];
        }
        sixel_dither_set_palette(dither_, palette);
        encoded_.clear();
        if (sixel_encode(enlarged_.data(), width, fit_.height_px, 0, dither_, output_) != SIXEL_OK)
            return;
        move_to(out, fit_.cells.row, fit_.cells.column);
        out += encoded_;
    }

  private:
    sixel_dither_t* dither_ = nullptr;
    sixel_output_t* output_ = nullptr;
    std::string encoded_;
    SixelFit fit_;
    std::vector<int> source_column_, source_row_;
    std::vector<uint8_t> enlarged_;
    std::vector<uint8_t> shown_window_ = std::vector<uint8_t>(SOURCE_PIXELS);
    pc::DacPalette shown_dac_{};
    bool full_ = true;
};

}  // namespace

CellRect fit_picture_in_cells(const CellGrid& grid, int spare_rows) {
    const int columns = grid.columns;
    const int rows = std::max(1, grid.rows - spare_rows);
    const bool known = grid.cell_width_px > 0 && grid.cell_height_px > 0;
    const long cell_w = known ? grid.cell_width_px : 1, cell_h = known ? grid.cell_height_px : 2;
    CellRect r;
    // Width over height on the screen is 4:3: columns * cell_w * 3 = rows * cell_h * 4.
    const long wide = (rows * cell_h * 4 + cell_w * 3 / 2) / (cell_w * 3);
    if (wide <= columns) {
        r.columns = static_cast<int>(std::max(1L, wide));
        r.rows = rows;
    } else {
        r.columns = columns;
        r.rows = static_cast<int>(std::max(1L, (columns * cell_w * 3 + cell_h * 2) / (cell_h * 4)));
        r.rows = std::min(r.rows, rows);
    }
    r.column = (columns - r.columns) / 2;
    r.row = (rows - r.rows) / 2;
    return r;
}

SixelFit fit_sixel(const CellGrid& grid) {
    const bool known = grid.cell_width_px > 0 && grid.cell_height_px > 0;
    const int cell_w = known ? grid.cell_width_px : ASSUMED_CELL_WIDTH_PX;
    const int cell_h = known ? grid.cell_height_px : ASSUMED_CELL_HEIGHT_PX;
    // A row kept free below the image: a sixel that reaches the last row
    // scrolls the screen as the cursor moves below it.
    const int columns = std::max(1, grid.columns), rows = std::max(1, grid.rows - 1);
    const Rect picture = fit_picture(columns * cell_w, rows * cell_h, false);
    SixelFit fit;
    fit.width_px = std::max(1, picture.width);
    fit.height_px = std::max(1, picture.height);
    // Centred to the cell, as an image starts at a cell's corner.
    fit.cells.columns = (fit.width_px + cell_w - 1) / cell_w;
    fit.cells.rows = (fit.height_px + cell_h - 1) / cell_h;
    fit.cells.column = std::max(0, columns - fit.cells.columns) / 2;
    fit.cells.row = std::max(0, rows - fit.cells.rows) / 2;
    return fit;
}

std::unique_ptr<Painter> make_symbol_painter(ColourDepth depth, Glyphs glyphs) {
    return std::make_unique<SymbolPainter>(depth, glyphs);
}

std::unique_ptr<Painter> make_kitty_painter() { return std::make_unique<KittyPainter>(); }

std::unique_ptr<Painter> make_sixel_painter() { return std::make_unique<SixelPainter>(); }

}  // namespace desktop
