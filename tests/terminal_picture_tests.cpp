// The terminal's pictures, read back as a terminal would: the symbols' bytes
// as written, the kitty frame's PNG and the sixel image decoded.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/terminal/painter.h"
#include "helpers/picture_frames.h"
#include "palette.h"
#include "rgb.h"
#include "sixel_decoder.h"

using desktop::CellGrid;
using desktop::CellRect;
using desktop::ColourDepth;
using picture_test::demo_frame;
using picture_test::Frame;
using picture_test::HEIGHT;
using picture_test::WIDTH;

namespace {

std::string paint(desktop::Painter& painter, const Frame& frame) {
    std::string out;
    painter.paint(frame.window.data(), frame.dac, out);
    return out;
}

// What a terminal shows after a painter's bytes, read as xterm would: per
// cell a quadrant glyph and its two colours. Anything else that arrives is
// a test failure.
class TerminalModel {
  public:
    TerminalModel(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows)) {}

    void feed(const std::string& bytes) {
        for (size_t at = 0; at < bytes.size();) {
            if (bytes[at] == '\033') {
                at = control(bytes, at);
                continue;
            }
            size_t length = 1;
            while (at + length < bytes.size() && (bytes[at + length] & 0xC0) == 0x80) ++length;
            const std::string glyph = bytes.substr(at, length);
            at += length;
            int mask = 0;
            while (mask < 16 && glyph != GLYPHS[mask]) ++mask;
            if (mask == 16) {
                ADD_FAILURE() << "not a block glyph: " << glyph;
                continue;
            }
            if (row_ < 0 || row_ >= rows_ || column_ < 0 || column_ >= columns_) {
                ADD_FAILURE() << "written outside the screen at " << row_ << ", " << column_;
                continue;
            }
            cells_[static_cast<size_t>(row_ * columns_ + column_)] = {mask, fg_, bg_};
            ++column_;
        }
    }

    // The colour (0xRRGGBB) of quadrant `q` (0 upper left, 1 upper right, 2
    // lower left, 3 lower right) of a cell.
    uint32_t quadrant(int column, int row, int q) const {
        const Shown& cell = cells_[static_cast<size_t>(row * columns_ + column)];
        return cell.mask >> q & 1 ? cell.fg : cell.bg;
    }

  private:
    static constexpr const char* GLYPHS[16] = {
        " ",      "\u2598", "\u259D", "\u2580", "\u2596", "\u258C", "\u259E", "\u259B",
        "\u2597", "\u259A", "\u2590", "\u259C", "\u2584", "\u2599", "\u259F", "\u2588"};
    static constexpr uint32_t DEFAULT_FG = 0xAAAAAA, DEFAULT_BG = 0x000000;

    struct Shown {
        int mask = 0;
        uint32_t fg = DEFAULT_FG, bg = DEFAULT_BG;
    };

    static uint32_t ansi(int i) {
        constexpr int PC_OF_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        return pc::TEXT_COLOURS[static_cast<size_t>(PC_OF_ANSI[i % 8] + i / 8 * 8)];
    }

    static uint32_t xterm_256(int i) {
        if (i < 16) return ansi(i);
        if (i >= 232) return static_cast<uint32_t>(8 + 10 * (i - 232)) * 0x010101u;
        constexpr int LEVELS[6] = {0, 95, 135, 175, 215, 255};
        const int c = i - 16;
        return static_cast<uint32_t>(LEVELS[c / 36] << 16 | LEVELS[c / 6 % 6] << 8 | LEVELS[c % 6]);
    }

    // One escape sequence from `at`; returns where the next byte is.
    size_t control(const std::string& bytes, size_t at) {
        if (bytes.compare(at, 2, "\033[") != 0) {
            ADD_FAILURE() << "not a CSI sequence at " << at;
            return bytes.size();
        }
        size_t end = at + 2;
        while (end < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';'))
            ++end;
        if (end == bytes.size()) {
            ADD_FAILURE() << "a cut sequence";
            return end;
        }
        std::vector<int> numbers;
        const std::string text = bytes.substr(at + 2, end - at - 2);
        for (size_t p = 0; p <= text.size();) {
            const size_t semicolon = std::min(text.find(';', p), text.size());
            numbers.push_back(semicolon == p ? 0 : std::stoi(text.substr(p, semicolon - p)));
            p = semicolon + 1;
        }
        const auto number = [&numbers](size_t i, int fallback) {
            return i < numbers.size() && numbers[i] != 0 ? numbers[i] : fallback;
        };
        switch (bytes[end]) {
            case 'H':
                row_ = number(0, 1) - 1;
                column_ = number(1, 1) - 1;
                break;
            case 'C':
                column_ += number(0, 1);
                break;
            case 'J':
                EXPECT_EQ(numbers, std::vector<int>{2});
                for (Shown& cell : cells_) cell = {0, fg_, bg_};
                break;
            case 'm':
                select_graphic_rendition(numbers);
                break;
            default:
                ADD_FAILURE() << "an unexpected sequence: " << bytes.substr(at, end - at + 1);
        }
        return end + 1;
    }

    void select_graphic_rendition(const std::vector<int>& n) {
        for (size_t i = 0; i < n.size(); ++i) {
            const int p = n[i];
            if (p == 0) {
                fg_ = DEFAULT_FG;
                bg_ = DEFAULT_BG;
            } else if ((p == 38 || p == 48) && i + 4 < n.size() && n[i + 1] == 2) {
                (p == 38 ? fg_ : bg_) =
                    static_cast<uint32_t>(n[i + 2] << 16 | n[i + 3] << 8 | n[i + 4]);
                i += 4;
            } else if ((p == 38 || p == 48) && i + 2 < n.size() && n[i + 1] == 5) {
                (p == 38 ? fg_ : bg_) = xterm_256(n[i + 2]);
                i += 2;
            } else if (p >= 30 && p <= 37) {
                fg_ = ansi(p - 30);
            } else if (p >= 40 && p <= 47) {
                bg_ = ansi(p - 40);
            } else if (p >= 90 && p <= 97) {
                fg_ = ansi(p - 90 + 8);
            } else if (p >= 100 && p <= 107) {
                bg_ = ansi(p - 100 + 8);
            } else {
                ADD_FAILURE() << "an unexpected rendition: " << p;
            }
        }
    }

    int columns_, rows_;
    std::vector<Shown> cells_;
    int row_ = 0, column_ = 0;
    uint32_t fg_ = DEFAULT_FG, bg_ = DEFAULT_BG;
};

// 160 x 50 cells of 8 x 16 pixels: the picture is 133 x 50 cells from
// column 13, each cell 2.4 source pixels wide and 4 high.
constexpr CellGrid WIDE_GRID{160, 50, 8, 16};

}  // namespace

TEST(TerminalPicture, FitsAt43InWholeCellsCentred) {
    struct Case {
        CellGrid grid;
        int spare_rows;
        CellRect expected;
    };
    const Case cases[] = {
        {WIDE_GRID, 0, {13, 0, 133, 50}},
        {{80, 24, 0, 0}, 0, {8, 0, 64, 24}},        // pixels unknown: cells 1 x 2
        {{40, 50, 8, 16}, 0, {0, 17, 40, 15}},      // narrow: black above and below
        {{100, 100, 10, 10}, 0, {0, 12, 100, 75}},  // square cells
        {{80, 25, 8, 16}, 1, {8, 0, 64, 24}},       // a row kept free at the bottom
        {{1, 1, 8, 16}, 0, {0, 0, 1, 1}},           // never empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.grid.columns << " x " << c.grid.rows << " cells of "
                     << c.grid.cell_width_px << " x " << c.grid.cell_height_px);
        EXPECT_EQ(desktop::fit_picture_in_cells(c.grid, c.spare_rows), c.expected);
    }
}

TEST(TerminalPicture, SymbolsWriteOnlyTheCellsThatChanged) {
    auto painter = desktop::make_symbol_painter(ColourDepth::true_colour);
    painter->resize(WIDE_GRID);
    Frame frame;
    const std::string first = paint(*painter, frame);
    EXPECT_NE(first.find("\033[2J"), std::string::npos) << "a first frame clears in black";
    EXPECT_EQ(paint(*painter, frame), "") << "the same frame again writes nothing";

    // Pixel (100, 60): half-cell column 83 (source columns 99..100) and half
    // row 30, so the upper right quadrant of cell (41, 15), at screen column
    // 13 + 41.
    frame.set(100, 60, 15);
    EXPECT_EQ(paint(*painter, frame), "\033[16;55H\033[38;2;255;255;255m\u259D");
    frame.set(100, 60, 0);
    EXPECT_EQ(paint(*painter, frame), "\033[16;55H ");

    // A palette change reaches the cells that show the entry, and only them.
    frame.set(100, 60, 15);
    paint(*painter, frame);
    frame.dac[15] = {63, 0, 0};
    EXPECT_EQ(paint(*painter, frame), "\033[16;55H\033[38;2;255;0;0m\u259D");
}

TEST(TerminalPicture, SymbolsShowTheTwoColoursThatCoverACell) {
    auto painter = desktop::make_symbol_painter(ColourDepth::true_colour);
    painter->resize(WIDE_GRID);
    Frame frame;
    paint(*painter, frame);
    // Cell (41, 15) covers source columns 98..100 and rows 60..63: light
    // blue above, dark blue below.
    for (int x = 98; x <= 100; ++x) {
        for (int y = 60; y <= 61; ++y) frame.set(x, y, 9);
        for (int y = 62; y <= 63; ++y) frame.set(x, y, 1);
    }
    const std::string out = paint(*painter, frame);
    EXPECT_NE(out.find("\u2580"), std::string::npos) << out;          // upper half
    EXPECT_NE(out.find("38;2;85;85;255"), std::string::npos) << out;  // entry 9 in front
    EXPECT_NE(out.find("48;2;0;0;170"), std::string::npos) << out;    // entry 1 behind
}

TEST(TerminalPicture, SymbolsInFewerColours) {
    struct Case {
        ColourDepth depth;
        const char* white;
    };
    const Case cases[] = {{ColourDepth::palette_256, "\033[38;5;231m"},
                          {ColourDepth::ansi_16, "\033[97m"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.white);
        auto painter = desktop::make_symbol_painter(c.depth);
        painter->resize(WIDE_GRID);
        Frame frame;
        paint(*painter, frame);
        frame.set(100, 60, 15);
        EXPECT_EQ(paint(*painter, frame), std::string("\033[16;55H") + c.white + "\u259D");
    }
}

TEST(TerminalPicture, HalfBlocksWhereTheFontHasNoQuadrants) {
    auto painter =
        desktop::make_symbol_painter(ColourDepth::true_colour, desktop::Glyphs::half_blocks);
    painter->resize(WIDE_GRID);
    Frame frame;
    paint(*painter, frame);
    // Source columns 98..100 are all of cell 41: the dot lights its upper half.
    frame.set(100, 60, 15);
    EXPECT_EQ(paint(*painter, frame), "\033[16;55H\033[38;2;255;255;255m\u2580");
    frame.set(100, 63, 15);
    EXPECT_EQ(paint(*painter, frame), "\033[16;55H\u2588");
}

namespace {

std::vector<uint8_t> from_base64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) continue;
        bits = bits << 6 | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return bytes;
}

}  // namespace

TEST(TerminalPicture, KittyFrameIsTheWindowAsAnIndexedPng) {
    auto painter = desktop::make_kitty_painter();
    painter->resize(WIDE_GRID);
    Frame frame;
    frame.set(100, 60, 15);
    frame.set(0, 0, 7);
    const std::string out = paint(*painter, frame);
    const std::string head = "\033[1;14H\033_Ga=T,f=100,i=1,p=1,q=2,C=1,c=133,r=50,";
    const size_t at = out.find(head);
    ASSERT_NE(at, std::string::npos) << out.substr(0, 80);

    std::string payload;
    for (size_t p = out.find("\033_G", at); p != std::string::npos; p = out.find("\033_G", p + 1)) {
        const size_t data = out.find(';', p) + 1, end = out.find("\033\\", data);
        payload += out.substr(data, end - data);
    }
    EXPECT_NE(out.rfind("m=0;"), std::string::npos) << "the last chunk says so";
    const std::vector<uint8_t> png = from_base64(payload);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 200u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    auto at_pixel = [&rgb](int x, int y) {
        const size_t i = static_cast<size_t>((y * WIDTH + x) * 3);
        return std::vector<int>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    EXPECT_EQ(at_pixel(100, 60), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(at_pixel(0, 0), (std::vector<int>{170, 170, 170}));
    EXPECT_EQ(at_pixel(101, 60), (std::vector<int>{0, 0, 0}));

    EXPECT_EQ(paint(*painter, frame), "") << "an unchanged frame is not sent";
}

TEST(TerminalPicture, SixelFillsTheGridAt43) {
    struct Case {
        const char* what;
        CellGrid grid;
    };
    const Case cases[] = {
        {"wide, 8 x 16 cells", {160, 50, 8, 16}},
        {"wide, 6 x 13 cells (xterm's fixed font)", {160, 50, 6, 13}},
        {"wide, 10 x 19 cells", {160, 50, 10, 19}},
        {"80 x 24 of 8 x 16", {80, 24, 8, 16}},
        {"80 x 24 of 6 x 13", {80, 24, 6, 13}},
        {"80 x 24, pixels unknown", {80, 24, 0, 0}},
        {"a 700 x 400 window", {116, 30, 6, 13}},
        {"narrow: black above and below", {40, 50, 8, 16}},
        {"large: more than five times across", {300, 90, 7, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const desktop::SixelFit fit = desktop::fit_sixel(c.grid);
        const int cell_w = c.grid.cell_width_px > 0 ? c.grid.cell_width_px : 8;
        const int cell_h = c.grid.cell_height_px > 0 ? c.grid.cell_height_px : 16;
        const double shape = static_cast<double>(fit.width_px) / fit.height_px;
        EXPECT_NEAR(shape, 4.0 / 3.0, 0.03 * 4.0 / 3.0) << fit.width_px << " x " << fit.height_px;

        // The largest 4:3 that the cells above the last row hold.
        const double room_w = c.grid.columns * cell_w, room_h = (c.grid.rows - 1) * cell_h;
        const double best_w = std::min(room_w, room_h * 4 / 3);
        EXPECT_GE(static_cast<double>(fit.width_px) * fit.height_px, 0.9 * best_w * best_w * 3 / 4)
            << fit.width_px << " x " << fit.height_px << " in " << room_w << " x " << room_h;

        // In the cells it covers, inside the grid, the last row free,
        // centred to the cell.
        EXPECT_GE(fit.cells.columns * cell_w, fit.width_px);
        EXPECT_GE(fit.cells.rows * cell_h, fit.height_px);
        EXPECT_GE(fit.cells.column, 0);
        EXPECT_GE(fit.cells.row, 0);
        const int right = c.grid.columns - fit.cells.column - fit.cells.columns;
        const int below = c.grid.rows - 1 - fit.cells.row - fit.cells.rows;
        EXPECT_GE(right, 0);
        EXPECT_GE(below, 0);
        EXPECT_LE(std::abs(right - fit.cells.column), 1);
        EXPECT_LE(std::abs(below - fit.cells.row), 1);
    }
}

TEST(TerminalPicture, SixelImageIsTheWindowAtItsFittedSize) {
    struct Case {
        CellGrid grid;
        int width, height;   // of the image
        const char* cursor;  // where it is drawn
    };
    // 80 x 29 cells of 6 x 13 pixels hold 480 x 377, 4:3 in it 480 x 360;
    // 160 x 49 cells of 8 x 16 hold 1280 x 784, 4:3 in it 1045 x 784, on
    // 131 cells from column 15.
    const Case cases[] = {{{80, 30, 6, 13}, 480, 360, "\033[1;1H"},
                          {{160, 50, 8, 16}, 1045, 784, "\033[1;15H"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.grid.columns << " x " << c.grid.rows);
        auto painter = desktop::make_sixel_painter();
        painter->resize(c.grid);
        Frame frame;
        frame.set(100, 60, 15);
        frame.set(319, 199, 4);
        frame.set(0, 0, 2);
        const std::string out = paint(*painter, frame);
        const size_t start = out.find("\033P");
        ASSERT_NE(start, std::string::npos);
        EXPECT_TRUE(out.substr(0, start).ends_with(c.cursor)) << out.substr(0, start);
        const DecodedSixel image = decode_sixel(out.substr(start));
        ASSERT_TRUE(image.ok);
        const int width = image.width, height = image.height, colours = image.colours();
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Sixel colours are percentages: within 2 of the 8-bit level. Each
        // source pixel is looked at in the middle of its block; one the
        // image leaves unpainted shows the screen cleared to black.
        auto expect_colour_at = [&](int x, int y, std::vector<int> expected) {
            const int image_x = (2 * x + 1) * width / (2 * WIDTH);
            const int image_y = (2 * y + 1) * height / (2 * HEIGHT);
            const int index = image.indices[static_cast<size_t>(image_y * width + image_x)];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(index < colours ? image.palette[static_cast<size_t>(index * 3 + k)] : 0,
                            expected[k], 2)
                    << x << ", " << y;
        };
        expect_colour_at(100, 60, {255, 255, 255});
        expect_colour_at(319, 199, {170, 0, 0});
        expect_colour_at(0, 0, {0, 170, 0});
        expect_colour_at(50, 50, {0, 0, 0});
        expect_colour_at(101, 60, {0, 0, 0});
        EXPECT_LE(colours, 4) << "only the colours in use";
        EXPECT_EQ(paint(*painter, frame), "");
    }
}

// The next frame covers the one shown whole, black its background: a star
// that moved is gone from where it was, a palette change shows, and a new
// size clears the screen before the image.
TEST(TerminalPicture, SixelFramePutsOutWhatMoved) {
    const CellGrid grid{80, 30, 6, 13};  // 480 x 360 from the top left
    auto painter = desktop::make_sixel_painter();
    painter->resize(grid);
    Frame frame;
    frame.set(100, 60, 15);
    ASSERT_TRUE(paint(*painter, frame).starts_with("\033[0;40m\033[2J"));
    frame.set(100, 60, 0);
    frame.set(120, 80, 15);

    // Per image, the colour each source pixel shows in the middle of its
    // block, or nothing where the image leaves it to its black background.
    auto decode = [](const std::string& out) {
        const DecodedSixel image = decode_sixel(out.substr(out.find("\033P")));
        EXPECT_TRUE(image.ok);
        std::map<std::pair<int, int>, std::vector<int>> shown;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                const int image_x = (2 * x + 1) * image.width / (2 * WIDTH);
                const int image_y = (2 * y + 1) * image.height / (2 * HEIGHT);
                const size_t index =
                    image.indices[static_cast<size_t>(image_y * image.width + image_x)];
                if (static_cast<int>(index) >= image.colours()) continue;
                shown[{x, y}] = {image.palette[3 * index], image.palette[3 * index + 1],
                                 image.palette[3 * index + 2]};
            }
        return shown;
    };
    const std::string moved = paint(*painter, frame);
    EXPECT_FALSE(moved.starts_with("\033[0;40m")) << "drawn over, not cleared";
    EXPECT_NE(moved.find("\033P0;0;0q"), std::string::npos) << "an opaque image";
    auto shown = decode(moved);
    EXPECT_EQ(shown.size(), 1u) << "the star where it is, the rest background";
    EXPECT_EQ(shown.count(std::pair(100, 60)), 0u);
    EXPECT_EQ(shown[std::pair(120, 80)], (std::vector<int>{255, 255, 255}));

    frame.dac[0] = {0, 0, 42};
    shown = decode(paint(*painter, frame));
    EXPECT_EQ(shown.size(), static_cast<size_t>(WIDTH * HEIGHT)) << "black turned blue";
    EXPECT_NEAR(shown[std::pair(100, 60)][2], 170, 2);
    frame.dac[0] = {0, 0, 0};
    shown = decode(paint(*painter, frame));
    EXPECT_EQ(shown.size(), 1u) << "blue turned black, the background";

    painter->resize(grid);
    const std::string again = paint(*painter, frame);
    EXPECT_TRUE(again.starts_with("\033[0;40m\033[2J"));
    EXPECT_EQ(decode(again).size(), 1u) << "on a cleared screen only the star";
}

namespace {

// What a terminal of `grid` shows of `frame` drawn from a blank screen.
TerminalModel shown(const CellGrid& grid, ColourDepth depth, const Frame& frame,
                    desktop::Glyphs glyphs = desktop::Glyphs::quadrants) {
    auto painter = desktop::make_symbol_painter(depth, glyphs);
    painter->resize(grid);
    TerminalModel model(grid.columns, grid.rows);
    model.feed(paint(*painter, frame));
    return model;
}

// Which source pixels, along one axis, half `h` of `halves` covers: the
// painter's split of the picture into quadrants.
std::pair<int, int> half_span(int h, int halves, int source) {
    const int begin = h * source / halves;
    return {begin, std::max(begin + 1, (h + 1) * source / halves)};
}

// The demo's palette: the logo's blue-grey ramp in 1..14, white at 15.
pc::DacPalette demo_palette() {
    pc::DacPalette dac{};
    for (int i = 1; i < PALETTE_ENTRIES; ++i)
        dac[static_cast<size_t>(i)] = {PALETTE_TABLE[i][0], PALETTE_TABLE[i][1],
                                       PALETTE_TABLE[i][2]};
    return dac;
}

}  // namespace

// A letter's lower half (11, 12) and its outline (14) are all one grey of
// the 16, the nearest: the outline must take another colour, or the
// letters run into each other.
TEST(TerminalPicture, SixteenColoursKeepTheEdgeBetweenALetterAndItsOutline) {
    Frame frame;
    frame.dac = demo_palette();
    // Bands eight pixels wide, body and outline by turns.
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) frame.set(x, y, x / 8 % 2 == 0 ? 11 : 14);
    for (ColourDepth depth :
         {ColourDepth::true_colour, ColourDepth::palette_256, ColourDepth::ansi_16}) {
        SCOPED_TRACE(static_cast<int>(depth));
        const TerminalModel model = shown(WIDE_GRID, depth, frame);
        // Along a row of the picture's 266 quadrants.
        int changes = 0;
        for (int x = 1; x < 2 * 133; ++x)
            if (model.quadrant(13 + x / 2, 20, x % 2) !=
                model.quadrant(13 + (x - 1) / 2, 20, (x - 1) % 2))
                ++changes;
        EXPECT_GE(changes, 39) << "of the 40 edges between the bands";
    }
}

// The whole demo in 16 colours: at sizes where many quadrants show one
// pixel of the logo, the letters' lower halves and their outline show
// different colours, and what is black in the picture is black on the
// screen, and only that.
TEST(TerminalPicture, SixteenColoursShowTheLogosLettersApart) {
    const CellGrid grids[] = {{320, 100, 8, 16}, WIDE_GRID};
    const Frame frame = demo_frame(420);
    for (const CellGrid& grid : grids) {
        SCOPED_TRACE(::testing::Message() << grid.columns << " x " << grid.rows);
        const TerminalModel ansi = shown(grid, ColourDepth::ansi_16, frame);
        const CellRect rect = desktop::fit_picture_in_cells(grid);
        // Per index, the colours of the quadrants that show it alone.
        std::map<int, std::map<uint32_t, int>> colours_of_index;
        int wrongly_black = 0, wrongly_lit = 0;
        for (int hy = 0; hy < 2 * rect.rows; ++hy) {
            const auto [top, bottom] = half_span(hy, 2 * rect.rows, HEIGHT);
            for (int hx = 0; hx < 2 * rect.columns; ++hx) {
                const auto [left, right] = half_span(hx, 2 * rect.columns, WIDTH);
                std::set<int> indices;
                bool lit = false;
                for (int y = top; y < bottom; ++y)
                    for (int x = left; x < right; ++x) {
                        const uint8_t index = frame.index(x, y);
                        indices.insert(index);
                        lit = lit || frame.dac[index] != pc::DacColor{};
                    }
                const uint32_t colour =
                    ansi.quadrant(rect.column + hx / 2, rect.row + hy / 2, hy % 2 * 2 + hx % 2);
                if (!lit && colour != 0) ++wrongly_lit;
                if (lit && colour == 0) ++wrongly_black;
                if (indices.size() == 1) ++colours_of_index[*indices.begin()][colour];
            }
        }
        EXPECT_EQ(wrongly_lit, 0) << "black quadrants shown in a colour";
        EXPECT_EQ(wrongly_black, 0) << "quadrants with something lit shown black";
        const auto commonest = [&colours_of_index](int index) {
            const auto& counts = colours_of_index[index];
            return std::max_element(
                       counts.begin(), counts.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first;
        };
        ASSERT_TRUE(colours_of_index.contains(14));
        ASSERT_TRUE(colours_of_index.contains(11) || colours_of_index.contains(12));
        for (int body : {11, 12}) {
            if (!colours_of_index.contains(body)) continue;
            EXPECT_NE(commonest(body), commonest(14)) << "index " << body;
        }
    }
}

TEST(TerminalPicture, SixteenColoursKeepADimStar) {
    auto painter = desktop::make_symbol_painter(ColourDepth::ansi_16);
    painter->resize(WIDE_GRID);
    Frame frame;
    paint(*painter, frame);
    frame.dac[20] = {4, 4, 8};  // nearer black than any other of the 16
    frame.set(100, 60, 20);
    TerminalModel model(WIDE_GRID.columns, WIDE_GRID.rows);
    model.feed(paint(*painter, frame));
    EXPECT_NE(model.quadrant(54, 15, 1), 0u) << "the upper right quadrant of cell (54, 15)";
}

TEST(TerminalPicture, SpacesAreAsciiOneColourACell) {
    struct Case {
        ColourDepth depth;
        const char* white_background;
        const char* black_background;
    };
    const Case cases[] = {{ColourDepth::true_colour, "48;2;255;255;255", "48;2;0;0;0"},
                          {ColourDepth::palette_256, "48;5;231", "48;5;16"},
                          {ColourDepth::ansi_16, "107", "40"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.white_background);
        auto painter = desktop::make_symbol_painter(c.depth, desktop::Glyphs::spaces);
        painter->resize(WIDE_GRID);
        Frame frame;
        paint(*painter, frame);
        // Cell 41 covers source columns 98..100, cell 15 rows 60..63: one
        // lit pixel among twelve lights it.
        frame.set(100, 60, 15);
        EXPECT_EQ(paint(*painter, frame),
                  std::string("\033[16;55H\033[") + c.white_background + "m ");
        EXPECT_EQ(paint(*painter, frame), "") << "the same frame again writes nothing";
        // The commonest lit colour wins over a brighter one.
        frame.set(98, 61, 1);
        frame.set(99, 62, 1);
        TerminalModel model(WIDE_GRID.columns, WIDE_GRID.rows);
        model.feed(paint(*painter, frame));
        const uint32_t blue = c.depth == ColourDepth::palette_256 ? 0x0000AF : 0x0000AA;
        EXPECT_EQ(model.quadrant(54, 15, 0), blue);
        frame = Frame{};
        EXPECT_EQ(paint(*painter, frame),
                  std::string("\033[16;55H\033[") + c.black_background + "m ")
            << "back to black, and only that cell";
    }

    // A whole frame of the demo: plain ASCII, and as many lit cells as the
    // picture in quadrants has cells with something lit.
    const Frame frame = demo_frame(420);
    auto painter = desktop::make_symbol_painter(ColourDepth::ansi_16, desktop::Glyphs::spaces);
    painter->resize(WIDE_GRID);
    const std::string out = paint(*painter, frame);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(),
                            [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }));
    const TerminalModel spaces =
        shown(WIDE_GRID, ColourDepth::true_colour, frame, desktop::Glyphs::spaces);
    const TerminalModel quadrants = shown(WIDE_GRID, ColourDepth::true_colour, frame);
    int differing = 0;
    for (int row = 0; row < WIDE_GRID.rows; ++row)
        for (int column = 0; column < WIDE_GRID.columns; ++column) {
            bool lit = false;
            for (int q = 0; q < 4; ++q) lit = lit || quadrants.quadrant(column, row, q) != 0;
            if (lit != (spaces.quadrant(column, row, 0) != 0)) ++differing;
        }
    EXPECT_EQ(differing, 0) << "cells lit in one and black in the other";
}
