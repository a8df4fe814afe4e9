// The PC's text screen as the video BIOS's teletype output keeps it: rows of
// cells (a character and its attribute) and a cursor, as the emulated PC
// holds it; freestanding.
#pragma once

#include <stdint.h>

#include "platform/vga.h"

namespace text_buffer {

// Zero until written: a screen is blank only once cleared (the machine's
// power-on clears it), so that a machine in a program's static storage
// takes no room in its image.
struct Cell {
    char character;
    uint8_t attribute;
    bool operator==(const Cell&) const = default;
};

// One row, as wide as the widest text mode; a 40-column mode uses the first
// 40 cells.
using Row = Cell[vga::TEXT_COLUMNS];

// Blanks rows from_row .. to_row - 1 in `attribute`.
void clear(Row* rows, int from_row, int to_row, uint8_t attribute);

// Writes `character` at the cursor of a screen of `row_count` rows of
// `columns` cells, and moves the cursor as a terminal does: CR to column 0,
// LF down, a full row on to the next; past the bottom row everything
// scrolls up one row and the new bottom row is blank in `attribute`.
void write(Row* rows, int row_count, int columns, int& cursor_row, int& cursor_column,
           char character, uint8_t attribute);

}  // namespace text_buffer
