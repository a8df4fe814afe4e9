// The shape of the VGA font that the window's text screen is drawn in:
// what the build-time font tool writes and the text screen reads.
#pragma once

namespace desktop {

constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;
// The printable ASCII characters, the only ones the font holds.
constexpr int FIRST_CHARACTER = 32;
constexpr int LAST_CHARACTER = 126;
constexpr int CHARACTERS = LAST_CHARACTER - FIRST_CHARACTER + 1;

}  // namespace desktop
