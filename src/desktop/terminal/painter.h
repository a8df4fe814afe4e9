// The PC's graphics mode drawn in a terminal's cell grid: fitted at 4:3,
// centred, black around, in one of three ways. Each painter turns a frame
// into the bytes that bring the terminal from what it showed last to this
// frame, and nothing when nothing changed. Plain code: no terminal is
// touched here, so tests can read what would be sent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/loop/settings.h"
#include "emulated_pc/host/machine.h"

namespace desktop {

// A terminal's grid: cells, and the pixels of one cell where the terminal
// reports them (0 when it does not; a cell twice as high as wide is assumed).
struct CellGrid {
    int columns = 80, rows = 24;
    int cell_width_px = 0, cell_height_px = 0;
};

// A rectangle of cells, 0-based.
struct CellRect {
    int column = 0, row = 0, columns = 0, rows = 0;
    bool operator==(const CellRect&) const = default;
};

// The largest rectangle of whole cells whose shape on the screen is 4:3,
// centred in the grid (`spare_rows` at the bottom kept free).
CellRect fit_picture_in_cells(const CellGrid& grid, int spare_rows = 0);

// The sixel image's place and size: the largest 4:3 image of whole terminal
// pixels that fits above the grid's last row (kept free, as an image that
// reaches it scrolls the screen), starting at a cell's corner and centred to
// the cell. Cells of unknown size are taken as 8 x 16 pixels.
struct SixelFit {
    CellRect cells;  // the cells it covers, those on the right and bottom maybe in part
    int width_px = 0, height_px = 0;
};
SixelFit fit_sixel(const CellGrid& grid);

class Painter {
  public:
    virtual ~Painter() = default;
    // False when the painter could not start (its encoder would not), and
    // would draw nothing.
    virtual bool ready() const { return true; }
    // A new grid, or a screen that lost what it showed: the next paint
    // clears it and draws all of the picture.
    virtual void resize(const CellGrid& grid) = 0;
    // Appends to `out` what brings the screen to this frame (`window`: the
    // 320 x 200 indices; `dac`: their colours), which the caller then sends
    // whole: the frame counts as shown from then on. A frame that cannot be
    // encoded appends nothing and is drawn again next time.
    virtual void paint(const uint8_t* window, const pc::DacPalette& dac, std::string& out) = 0;
    // What to send, on the way back to the normal screen, to clear what
    // this painter leaves that the alternate screen's switch does not.
    virtual const char* leave_sequence() const { return ""; }
};

// Block-element glyphs: each cell shows 2 x 2 blocks of source pixels as one
// of the 16 quadrant glyphs in a foreground and a background colour. Only
// cells over source pixels that changed are worked out, and only those whose
// glyph or colours changed are written, with the shortest cursor moves and
// the colour changes that are needed.
// With Glyphs::half_blocks, for consoles whose fonts have no quadrants,
// each cell is split in two down only (upper half, lower half, full, blank).
// In 16 colours, no colour but black is shown black, and colours that
// meet along an edge of the picture (a letter and its outline) are kept
// apart where the nearest of the 16 would make them one.
// With Glyphs::spaces, for terminals that take no UTF-8, each cell is a
// space in the commonest lit colour of its source pixels (black where none
// is lit), and the bytes written are ASCII alone.
std::unique_ptr<Painter> make_symbol_painter(ColourDepth depth, Glyphs glyphs = Glyphs::quadrants);
// The kitty graphics protocol: the frame as an indexed PNG, placed over the
// picture's cells under one image id, which each frame replaces.
std::unique_ptr<Painter> make_kitty_painter();
// Sixel, encoded by the program itself (sixel_encoder.h) straight from the
// indices, the frame drawn at fit_sixel's size, nearest neighbour, over the
// frame shown before.
std::unique_ptr<Painter> make_sixel_painter();

// All a painter is chosen and drawn by: the terminal's capabilities as
// decided at start-up (terminal_capabilities.h), and the glyphs the locale
// lets it write.
struct PainterCapabilities {
    TerminalGraphics graphics = TerminalGraphics::symbols;
    ColourDepth colour_depth = ColourDepth::ansi_16;
    Glyphs glyphs = Glyphs::quadrants;
};

// The painter `capabilities` ask for; where it cannot start, the symbols,
// with the reason in `note` (else `note` is left empty).
std::unique_ptr<Painter> make_painter(const PainterCapabilities& capabilities, std::string& note);
// `chosen`, or the symbols of `capabilities` where it is not ready, with
// the reason in `note`.
std::unique_ptr<Painter> ready_or_symbols(std::unique_ptr<Painter> chosen,
                                          const PainterCapabilities& capabilities,
                                          std::string& note);

}  // namespace desktop
