/*
 * Blanks and writes cells in rows the caller owns; the cursor is the caller's too, updated through
 * references.
 */
#include "emulated_pc/text_buffer.h"

namespace text_buffer {

void clear(Row* rows, int from_row, int to_row, uint8_t attribute) {
    for (int r = from_row; r < to_row; ++r)
        for (Cell& cell : rows[r]) cell = Cell{' ', attribute};
}

void write(Row* rows, int row_count, int columns, int& cursor_row, int& cursor_column,
           char character, uint8_t attribute) {
    if (character == '\r') {
        cursor_column = 0;
        return;
    }
    if (character != '\n') {
        rows[cursor_row][cursor_column] = Cell{character, attribute};
        // The wrap is immediate: in 80 columns, a character written at column 79 leaves the cursor
        // at column 0 of the next row.
        if (++cursor_column < columns) return;
        cursor_column = 0;
    }
    // LF comes straight here, so it keeps its column.
    if (++cursor_row < row_count) return;
    cursor_row = row_count - 1;
    // Row by row, so that each copy is of two separate rows.
    for (int r = 0; r < row_count - 1; ++r) __builtin_memcpy(rows[r], rows[r + 1], sizeof(Row));
    clear(rows, row_count - 1, row_count, attribute);
}

}  // namespace text_buffer
