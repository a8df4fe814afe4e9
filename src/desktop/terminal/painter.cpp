#include "painter.h"

#include <algorithm>

#include "front_end/picture_layout.h"

namespace desktop {

namespace {

// Where the terminal does not report its pixels, a common cell size.
constexpr int ASSUMED_CELL_WIDTH_PX = 8;
constexpr int ASSUMED_CELL_HEIGHT_PX = 16;

}  // namespace

CellRect fit_picture_in_cells(const CellGrid& grid, int spare_rows) {
    const int columns = grid.columns;
    const int rows = std::max(1, grid.rows - spare_rows);
    const bool known = grid.cell_width_px > 0 && grid.cell_height_px > 0;
    const long cell_w = known ? grid.cell_width_px : 1, cell_h = known ? grid.cell_height_px : 2;
    CellRect r;
    // Width over height on the screen is the picture's: columns * cell_w * 3
    // = rows * cell_h * 4 at 4:3.
    constexpr long ASPECT_W = vga::PICTURE_ASPECT_WIDTH, ASPECT_H = vga::PICTURE_ASPECT_HEIGHT;
    const long wide = (rows * cell_h * ASPECT_W + cell_w * ASPECT_H / 2) / (cell_w * ASPECT_H);
    if (wide <= columns) {
        r.columns = static_cast<int>(std::max(1L, wide));
        r.rows = rows;
    } else {
        r.columns = columns;
        r.rows = static_cast<int>(std::max(
            1L, (columns * cell_w * ASPECT_H + cell_h * ASPECT_W / 2) / (cell_h * ASPECT_W)));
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

std::unique_ptr<Painter> make_painter(const PainterCapabilities& capabilities, std::string& note) {
    switch (capabilities.graphics) {
        case TerminalGraphics::kitty:
            return ready_or_symbols(make_kitty_painter(), capabilities, note);
        case TerminalGraphics::sixel:
            return ready_or_symbols(make_sixel_painter(), capabilities, note);
        case TerminalGraphics::symbols:
            break;
    }
    return ready_or_symbols(nullptr, capabilities, note);
}

std::unique_ptr<Painter> ready_or_symbols(std::unique_ptr<Painter> chosen,
                                          const PainterCapabilities& capabilities,
                                          std::string& note) {
    note.clear();
    if (chosen && chosen->ready()) return chosen;
    if (chosen) {
        const char* name = capabilities.graphics == TerminalGraphics::kitty ? "kitty" : "sixel";
        note = std::string("the ") + name +
               " picture could not start, so the terminal showed the demo as symbols";
    }
    return make_symbol_painter(capabilities.colour_depth, capabilities.glyphs);
}

}  // namespace desktop
