/*
 * Turns the machine's character cells into palette indices, each pixel of a cell taking either its
 * foreground or its background colour.
 */
#include "text_screen.h"

#include "vga_font.h"

namespace desktop {

namespace {

// The VGA's cursor: scan lines 14 and 15 of the cell.
constexpr int CURSOR_FIRST_LINE = 14;

}  // namespace

void draw_text_screen(const emulated_pc::Pc& pc, bool cursor_shown, uint8_t* indices, int pitch) {
    const int columns = pc.text_columns();
    const int cell_width = TEXT_SCREEN_WIDTH / columns;
    for (int row = 0; row < vga::TEXT_ROWS; ++row) {
        for (int column = 0; column < columns; ++column) {
            const text_buffer::Cell& cell = pc.text[row][column];
            const auto ch = static_cast<unsigned char>(cell.character);
            // A code outside the font's range is drawn as the font's first glyph.
            const uint8_t* glyph = ch >= FIRST_CHARACTER && ch <= LAST_CHARACTER
                                       ? FONT_8X16[ch - FIRST_CHARACTER]
                                       : FONT_8X16[0];
            const auto fg = static_cast<uint8_t>(cell.attribute & 15);
            // Bit 7 is dropped, so backgrounds are colours 0 to 7: attribute 0x9F gives 1.
            const auto bg = static_cast<uint8_t>(cell.attribute >> 4 & 7);
            // A cursor outside the rows and columns drawn matches no cell, so none is shown.
            const bool cursor_here =
                cursor_shown && row == pc.cursor_row && column == pc.cursor_column;
            for (int line = 0; line < GLYPH_HEIGHT; ++line) {
                uint8_t* out = indices + (row * GLYPH_HEIGHT + line) * pitch + column * cell_width;
                const bool underline = cursor_here && line >= CURSOR_FIRST_LINE;
                for (int x = 0; x < cell_width; ++x) {
                    // Scales x back to the glyph's 8 columns, leftmost in the top bit: in a cell
                    // 16 wide, x = 6 and 7 both test 0x80 >> 3.
                    const bool lit = underline || (glyph[line] & 0x80 >> (x * 8 / cell_width)) != 0;
                    out[x] = lit ? fg : bg;
                }
            }
        }
    }
}

}  // namespace desktop
