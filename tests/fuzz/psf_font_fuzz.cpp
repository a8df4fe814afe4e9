// The console font the build turns into the text screen's glyphs: a PSF1
// file, outside input to the build. The promises: a font is taken only with
// the PSF1 header of 8 x 16 glyphs and a Unicode table, and every glyph
// taken is one of the font's own glyphs, never bytes of its header, of its
// table or past its end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "psf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> font(data, data + size);
    FontGlyphs glyphs;
    std::string error;
    if (!read_psf_glyphs(font, glyphs, error)) {
        FUZZ_CHECK(!error.empty(), "a refusal says why");
        return 0;
    }
    FUZZ_CHECK(size >= 4 && font[0] == 0x36 && font[1] == 0x04 && (font[2] & 2) != 0 &&
                   font[3] == desktop::GLYPH_HEIGHT,
               "a font taken has PSF1's header, 8 x 16 glyphs and a Unicode table");
    const size_t count = font[2] & 1 ? 512 : 256;
    FUZZ_CHECK(size >= 4 + count * desktop::GLYPH_HEIGHT, "a font taken holds all its glyphs");
    for (const auto& glyph : glyphs) {
        bool one_of_the_fonts = false;
        for (size_t g = 0; g < count && !one_of_the_fonts; ++g)
            one_of_the_fonts =
                std::memcmp(glyph.data(), &font[4 + g * desktop::GLYPH_HEIGHT], glyph.size()) == 0;
        FUZZ_CHECK(one_of_the_fonts, "every glyph taken is one of the font's");
    }
    return 0;
}
