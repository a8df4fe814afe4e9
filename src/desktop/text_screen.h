// The PC's text screen as the window shows it when there is no terminal to
// be it (started from a desktop menu): 80 x 25 cells of the 8 x 16 VGA font
// from the system's console fonts, in the text modes' colours.
#pragma once

#include <cstdint>

#include "machine.h"

namespace desktop {

constexpr int TEXT_SCREEN_WIDTH = 640;
constexpr int TEXT_SCREEN_HEIGHT = 400;

// Draws the first 25 rows of `machine`'s text screen into `pixels` (640 x 400,
// 0xAARRGGBB, `pitch` pixels a row); the cursor, when `cursor_shown`, is the
// VGA's underline in the colour of the cell under it. A 40-column mode's
// cells are drawn twice as wide.
void draw_text_screen(const pc::Machine& machine, bool cursor_shown, uint32_t* pixels, int pitch);

}  // namespace desktop
