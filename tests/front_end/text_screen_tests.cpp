/*
 * Draws two coloured characters into an indexed buffer, with the cursor shown and then hidden, and
 * compares the palette's colours with the font's bits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "emulated_pc/host/machine.h"
#include "front_end/text_screen.h"
#include "vga_font.h"

TEST(TextScreen, CellsInTheFontAndTheirColoursWithTheCursorBlinking) {
    pc::Machine m;
    m.write_text('A', 0x07);
    m.write_text('z', 0x1E);  // yellow on blue
    // Return and line feed leave the cursor in cell (0, 1), away from both glyphs.
    m.write_text('\r', 0x07);
    m.write_text('\n', 0x07);
    std::vector<uint8_t> indices(desktop::TEXT_SCREEN_WIDTH * desktop::TEXT_SCREEN_HEIGHT);
    constexpr uint32_t GREY = 0xFFAAAAAA, BLACK = 0xFF000000, YELLOW = 0xFFFFFF55,
                       BLUE = 0xFF0000AA;
    // The colour shown: each index through the text palette.
    auto at = [&indices](int x, int y) {
        return desktop::TEXT_PALETTE.argb[indices[static_cast<size_t>(y * 640 + x)]];
    };
    // Both passes share one buffer, so the hidden pass must also paint over the cursor left at y =
    // 30 and 31.
    for (bool cursor : {true, false}) {
        SCOPED_TRACE(cursor ? "cursor shown" : "cursor hidden");
        desktop::draw_text_screen(m, cursor, indices.data(), desktop::TEXT_SCREEN_WIDTH);
        for (int line = 0; line < 16; ++line) {
            for (int x = 0; x < 8; ++x) {
                // The shift binds before the &: x = 0 tests 0x80, the leftmost pixel, and x = 7
                // tests 0x01.
                const bool a_lit =
                    (FONT_8X16['A' - desktop::FIRST_CHARACTER][line] & 0x80 >> x) != 0;
                const bool z_lit =
                    (FONT_8X16['z' - desktop::FIRST_CHARACTER][line] & 0x80 >> x) != 0;
                ASSERT_EQ(at(x, line), a_lit ? GREY : BLACK) << x << ", " << line;
                ASSERT_EQ(at(8 + x, line), z_lit ? YELLOW : BLUE) << x << ", " << line;
                // The cursor: the last two lines of cell (0, 1).
                ASSERT_EQ(at(x, 16 + line), cursor && line >= 14 ? GREY : BLACK)
                    << x << ", " << line;
            }
        }
        // Steps of 7 and 5 share no factor with the 16-line, 8-pixel cell, so the samples vary
        // their place within it.
        for (int y = 32; y < 400; y += 7)
            for (int x = 0; x < 640; x += 5) ASSERT_EQ(at(x, y), BLACK) << x << ", " << y;
    }
}
