/*
 * One pass over the Unicode table inverts it into a map from ASCII code to glyph number, which
 * then picks the bitmaps to copy out.
 */
#include "psf_font.h"

using desktop::FIRST_CHARACTER;
using desktop::GLYPH_HEIGHT;
using desktop::LAST_CHARACTER;

// PSF1: 36 04, mode, bytes per glyph; 256 glyphs (512 with mode bit 0),
// then, with mode bit 1, each glyph's Unicode values as 16-bit words,
// FFFF ending each glyph's list.
bool read_psf_glyphs(const std::vector<unsigned char>& data, FontGlyphs& glyphs,
                     std::string& error) {
    static_assert(desktop::GLYPH_WIDTH == 8, "PSF1 glyphs are a byte wide");
    if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04 || data[3] != GLYPH_HEIGHT) {
        error = "not an 8 x 16 PSF1 font";
        return false;
    }
    const int count = data[2] & 1 ? 512 : 256;
    // Header plus bitmaps: 4 + 256 * 16 = 4100 bytes, or 8196 with 512 glyphs.
    const size_t table = 4 + static_cast<size_t>(count) * GLYPH_HEIGHT;
    if (data.size() < table || !(data[2] & 2)) {
        error = "no Unicode table";
        return false;
    }
    std::array<int, 128> glyph_of;
    glyph_of.fill(-1);
    int glyph = 0;
    // Stopping at count keeps each recorded glyph number inside the bitmaps, whose presence was
    // checked above, even if the table holds extra FFFF words. An odd last byte is ignored.
    for (size_t at = table; at + 1 < data.size() && glyph < count; at += 2) {
        const unsigned value = data[at] | data[at + 1] << 8;
        if (value == 0xFFFF) {
            ++glyph;
        } else if (value < 128 && glyph_of[value] < 0) {
            glyph_of[value] = glyph;
        }
    }
    for (int ch = FIRST_CHARACTER; ch <= LAST_CHARACTER; ++ch) {
        const int found = glyph_of[static_cast<size_t>(ch)];
        // Failing here leaves the rows of earlier characters already copied into glyphs.
        if (found < 0) {
            error = std::string("no glyph for '") + static_cast<char>(ch) + "'";
            return false;
        }
        const unsigned char* rows = &data[4 + static_cast<size_t>(found) * GLYPH_HEIGHT];
        auto& out = glyphs[static_cast<size_t>(ch - FIRST_CHARACTER)];
        for (int r = 0; r < GLYPH_HEIGHT; ++r) out[static_cast<size_t>(r)] = rows[r];
    }
    return true;
}
