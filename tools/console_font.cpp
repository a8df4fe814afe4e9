// Turns an 8 x 16 PSF1 console font (gzip-compressed, as Debian's
// console-setup-linux ships them) into a C++ header with the glyphs of the
// printable ASCII characters, found through the font's Unicode table, for
// the window's text screen. Run at build time.
// Usage: console_font FONT.psf.gz OUTPUT.h
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "front_end/font_shape.h"
#include "psf_font.h"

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

    // Every glyph found before the header is written, so that a font
    // that lacks one leaves no half-written header behind.
    FontGlyphs glyphs;
    std::string error;
    if (!read_psf_glyphs(data, glyphs, error)) {
        std::fprintf(stderr, "console_font: %s: %s\n", argv[1], error.c_str());
        return 1;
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
        const auto& rows = glyphs[static_cast<size_t>(ch - FIRST_CHARACTER)];
        std::fprintf(out, "    {");
        for (int r = 0; r < GLYPH_HEIGHT; ++r)
            std::fprintf(out, "0x%02X%s", rows[static_cast<size_t>(r)],
                         r < GLYPH_HEIGHT - 1 ? ", " : "");
        std::fprintf(out, "},  // '%s%c'\n", ch == '\\' ? "\\" : "", ch);
    }
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
