// The PC's text screen as a screen of pixels shows it where there is no
// terminal to be it (a window started from a desktop menu or on Windows,
// UEFI firmware): 80 x 25 cells of the 8 x 16 VGA font from the system's
// console fonts, in the text modes' colours. It is drawn as palette indices,
// so that the screen enlarges it through the same presenter
// (front_end/presenter.h) as the graphics. Freestanding.
#pragma once

#include <stdint.h>

#include "emulated_pc/dac_colour.h"
#include "emulated_pc/emulated_pc.h"
#include "font_shape.h"
#include "front_end/picture_layout.h"

namespace desktop {

constexpr int TEXT_SCREEN_WIDTH = vga::TEXT_COLUMNS * GLYPH_WIDTH;
constexpr int TEXT_SCREEN_HEIGHT = vga::TEXT_ROWS * GLYPH_HEIGHT;
static_assert(TEXT_SCREEN_WIDTH == 640 && TEXT_SCREEN_HEIGHT == 400, "the VGA's text screen");
constexpr Size TEXT_SCREEN_SIZE{TEXT_SCREEN_WIDTH, TEXT_SCREEN_HEIGHT};

// The text modes' 16 colours as opaque 0xAARRGGBB pixels, indexed by an
// attribute's nibble: the palette of draw_text_screen()'s indices.
struct TextPalette {
    static constexpr int COLOURS = 16;
    uint32_t argb[COLOURS];
};
constexpr TextPalette TEXT_PALETTE = [] {
    TextPalette palette{};
    for (int i = 0; i < TextPalette::COLOURS; ++i)
        palette.argb[i] = 0xFF000000u | pc::TEXT_COLOURS[i];
    return palette;
}();

// Draws the first 25 rows of `pc`'s text screen into `indices` (640 x 400
// indices into TEXT_PALETTE, `pitch` bytes a row); the cursor, when
// `cursor_shown`, is the VGA's underline in the colour of the cell under it.
// A 40-column mode's cells are drawn twice as wide.
void draw_text_screen(const emulated_pc::Pc& pc, bool cursor_shown, uint8_t* indices, int pitch);

}  // namespace desktop
