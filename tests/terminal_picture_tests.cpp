// The terminal's pictures, read back as a terminal would: the symbols' bytes
// as written, the kitty frame's PNG and the sixel image decoded.
#include <gtest/gtest.h>
#include <png.h>
#include <sixel.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machine.h"
#include "terminal_picture.h"

using desktop::CellGrid;
using desktop::CellRect;
using desktop::ColourDepth;

namespace {

constexpr int WIDTH = 320, HEIGHT = 200;

struct Frame {
    std::vector<uint8_t> window = std::vector<uint8_t>(65536, 0);
    pc::DacPalette dac = pc::default_vga_palette();
    void set(int x, int y, uint8_t index) { window[static_cast<size_t>(y * WIDTH + x)] = index; }
};

std::string paint(desktop::Painter& painter, const Frame& frame) {
    std::string out;
    painter.paint(frame.window.data(), frame.dac, out);
    return out;
}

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
        std::string sixel = out.substr(start);

        unsigned char* pixels = nullptr;
        unsigned char* palette = nullptr;
        int width = 0, height = 0, colours = 0;
        ASSERT_EQ(sixel_decode_raw(reinterpret_cast<unsigned char*>(sixel.data()),
                                   static_cast<int>(sixel.size()), &pixels, &width, &height,
                                   &palette, &colours, nullptr),
                  SIXEL_OK);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Sixel colours are percentages: within 2 of the 8-bit level. Each
        // source pixel is looked at in the middle of its block.
        auto expect_colour_at = [&](int x, int y, std::vector<int> expected) {
            const int image_x = (2 * x + 1) * width / (2 * WIDTH);
            const int image_y = (2 * y + 1) * height / (2 * HEIGHT);
            const int index = pixels[image_y * width + image_x];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(palette[index * 3 + k], expected[k], 2) << x << ", " << y;
        };
        expect_colour_at(100, 60, {255, 255, 255});
        expect_colour_at(319, 199, {170, 0, 0});
        expect_colour_at(0, 0, {0, 170, 0});
        expect_colour_at(50, 50, {0, 0, 0});
        expect_colour_at(101, 60, {0, 0, 0});
        EXPECT_LE(colours, 4) << "only the colours in use";
        std::free(pixels);
        std::free(palette);
        EXPECT_EQ(paint(*painter, frame), "");
    }
}
