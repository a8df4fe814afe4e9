// The PC's text screen as a window shows it when there is no terminal to
// be it (started from a desktop menu, or on Windows): 80 x 25 cells of the
// 8 x 16 VGA font from the system's console fonts, in the text modes'
// colours. It is drawn as palette indices, so that the window enlarges it
// through the same presenter (front_end/presenter.h) as the graphics.
#pragma once

#include <array>
#include <cstdint>

#include "emulated_pc/host/machine.h"
#include "font_shape.h"
#include "front_end/picture_layout.h"
#include "front_end/rgb.h"

namespace desktop {

constexpr int TEXT_SCREEN_WIDTH = vga::TEXT_COLUMNS * GLYPH_WIDTH;
constexpr int TEXT_SCREEN_HEIGHT = vga::TEXT_ROWS * GLYPH_HEIGHT;
static_assert(TEXT_SCREEN_WIDTH == 640 && TEXT_SCREEN_HEIGHT == 400, "the VGA's text screen");
constexpr Size TEXT_SCREEN_SIZE{TEXT_SCREEN_WIDTH, TEXT_SCREEN_HEIGHT};

// The text modes' 16 colours as opaque 0xAARRGGBB pixels, indexed by an
// attribute's nibble: the palette of draw_text_screen()'s indices.
constexpr std::array<uint32_t, 16> TEXT_PALETTE = [] {
    std::array<uint32_t, 16> palette{};
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = 0xFF000000u | pc::TEXT_COLOURS[i];
    return palette;
}();

// Draws the first 25 rows of `machine`'s text screen into `indices` (640 x
// 400 indices into TEXT_PALETTE, `pitch` bytes a row); the cursor, when
// `cursor_shown`, is the VGA's underline in the colour of the cell under it.
// A 40-column mode's cells are drawn twice as wide.
void draw_text_screen(const pc::Machine& machine, bool cursor_shown, uint8_t* indices, int pitch);

}  // namespace desktop
