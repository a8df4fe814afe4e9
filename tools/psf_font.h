// The glyphs of an 8 x 16 PSF1 console font, as the build's font tool
// (console_font.cpp) reads them: the font's bytes are outside input.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "front_end/font_shape.h"

using FontGlyphs = std::array<std::array<uint8_t, desktop::GLYPH_HEIGHT>, desktop::CHARACTERS>;

// The glyphs of the printable ASCII characters in `data` (a PSF1 font,
// decompressed), each found through the font's Unicode table (the first
// glyph that lists it). False, with why in `error`, where `data` is no
// 8 x 16 PSF1 font with a Unicode table, or lacks one of the characters.
bool read_psf_glyphs(const std::vector<unsigned char>& data, FontGlyphs& glyphs,
                     std::string& error);
