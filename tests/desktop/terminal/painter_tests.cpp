#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "desktop/terminal/painter.h"
#include "helpers/terminal_model.h"

using desktop::CellGrid;
using desktop::CellRect;
using picture_test::WIDE_GRID;

namespace {

// A painter whose encoder would not start.
class BrokenPainter final : public desktop::Painter {
  public:
    bool ready() const override { return false; }
    void resize(const desktop::CellGrid&) override {}
    void paint(const uint8_t*, const pc::DacPalette&, std::string& out) override { out += "never"; }
};

TEST(Painter, OneThatCannotStartGivesWayToTheSymbolsAndSaysSo) {
    desktop::PainterCapabilities capabilities;
    capabilities.graphics = desktop::TerminalGraphics::sixel;
    std::string note = "left over";
    auto painter = desktop::ready_or_symbols(std::make_unique<BrokenPainter>(), capabilities, note);
    ASSERT_TRUE(painter);
    EXPECT_TRUE(painter->ready());
    EXPECT_NE(note.find("sixel"), std::string::npos) << note;
    EXPECT_NE(note.find("symbols"), std::string::npos) << note;

    // The symbols draw the frame: a cleared screen and the picture.
    painter->resize(desktop::CellGrid{});
    const std::vector<uint8_t> window(vga::SCREEN_WIDTH * vga::SCREEN_HEIGHT, 15);
    std::string out;
    painter->paint(window.data(), pc::default_vga_palette(), out);
    EXPECT_EQ(out.find("never"), std::string::npos);
    EXPECT_NE(out.find("\u2588"), std::string::npos) << "full blocks of white";

    // A painter that starts is kept, and nothing is said.
    for (const auto graphics : {desktop::TerminalGraphics::kitty, desktop::TerminalGraphics::sixel,
                                desktop::TerminalGraphics::symbols}) {
        capabilities.graphics = graphics;
        note = "left over";
        EXPECT_TRUE(desktop::make_painter(capabilities, note)->ready());
        EXPECT_EQ(note, "");
    }
}

}  // namespace

// Where the picture goes in the terminal's cells, for the painters that
// draw in cells (symbols, kitty) and for sixel, in pixels.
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
