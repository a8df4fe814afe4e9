// Turns an 8 x 16 PSF1 console font (gzip-compressed, as Debian's
// console-setup-linux ships them) into a C++ header with the glyphs of the
// printable ASCII characters, found through the font's Unicode table, for
// the window's text screen. Run at build time.
// Usage: console_font FONT.psf.gz OUTPUT.h
#include <zlib.h>

#include <array>
#include <cstdio>
#include <vector>

#include "front_end/font_shape.h"

using desktop::CHARACTERS;
using desktop::FIRST_CHARACTER;
using desktop::GLYPH_HEIGHT;
using desktop::LAST_CHARACTER;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: console_font FONT.psf.gz OUTPUT.h\n");
        return 2;
    }
    gzFile in = gzopen(argv[1], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "console_font: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> data;
    unsigned char buffer[4096];
    for (int n; (n = gzread(in, buffer, sizeof buffer)) > 0;)
        data.insert(data.end(), buffer, buffer + n);
    gzclose(in);

    // PSF1: 36 04, mode, bytes per glyph; 256 glyphs (512 with mode bit 0),
    // then, with mode bit 1, each glyph's Unicode values as 16-bit words,
    // FFFF ending each glyph's list.
    static_assert(desktop::GLYPH_WIDTH == 8, "PSF1 glyphs are a byte wide");
    if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04 || data[3] != GLYPH_HEIGHT) {
        std::fprintf(stderr, "console_font: %s is not an 8 x 16 PSF1 font\n", argv[1]);
        return 1;
    }
    const int glyphs = data[2] & 1 ? 512 : 256;
    const size_t table = 4 + static_cast<size_t>(glyphs) * GLYPH_HEIGHT;
    if (data.size() < table || !(data[2] & 2)) {
        std::fprintf(stderr, "console_font: %s has no Unicode table\n", argv[1]);
        return 1;
    }
    std::array<int, 128> glyph_of;
    glyph_of.fill(-1);
    int glyph = 0;
    for (size_t at = table; at + 1 < data.size() && glyph < glyphs; at += 2) {
        const unsigned value = data[at] | data[at + 1] << 8;
        if (value == 0xFFFF) {
            ++glyph;
        } else if (value < 128 && glyph_of[value] < 0) {
            glyph_of[value] = glyph;
        }
    }

    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out,
                 "// Generated at build time from %s: do not edit.\n"
                 "#pragma once\n\n#include <stdint.h>\n\n"
                 "// Rows of the glyphs of characters %d..%d, top first, bit 7 leftmost.\n"
                 "constexpr uint8_t FONT_8X16[%d][%d] = {\n",
                 argv[1], FIRST_CHARACTER, LAST_CHARACTER, CHARACTERS, GLYPH_HEIGHT);
    for (int ch = FIRST_CHARACTER; ch <= LAST_CHARACTER; ++ch) {
        if (glyph_of[static_cast<size_t>(ch)] < 0) {
            std::fprintf(stderr, "console_font: no glyph for '%c'\n", ch);
            return 1;
        }
        const unsigned char* rows =
            &data[4 + static_cast<size_t>(glyph_of[static_cast<size_t>(ch)]) * GLYPH_HEIGHT];
        std::fprintf(out, "    {");
        for (int r = 0; r < GLYPH_HEIGHT; ++r)
            std::fprintf(out, "0x%02X%s", rows[r], r < GLYPH_HEIGHT - 1 ? ", " : "");
        std::fprintf(out, "},  // '%s%c'\n", ch == '\\' ? "\\" : "", ch);
    }
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
