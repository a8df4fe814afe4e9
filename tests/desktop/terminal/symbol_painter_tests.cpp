// The symbol painter's cells, read back as a terminal would show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "demo/palette.h"
#include "desktop/terminal/painter.h"
#include "front_end/rgb.h"
#include "helpers/picture_frames.h"
#include "helpers/terminal_model.h"

using desktop::CellGrid;
using desktop::CellRect;
using desktop::ColourDepth;
using picture_test::demo_frame;
using picture_test::Frame;
using picture_test::HEIGHT;
using picture_test::paint;
using picture_test::TerminalModel;
using picture_test::WIDE_GRID;
using picture_test::WIDTH;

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
