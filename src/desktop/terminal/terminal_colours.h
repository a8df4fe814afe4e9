// A terminal's text colours: how the PC's colours are written at each
// depth, and which of a 16-colour terminal's colours shows one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "desktop/loop/settings.h"

namespace desktop {

constexpr uint32_t BLACK = 0x000000;

// One of a terminal's 16 colours, by ANSI number, as the PC's text modes
// show them.
uint32_t ansi_colour(int i);
// How bright a colour looks, in thousandths of a level.
int brightness(uint32_t rgb);
// The ANSI number of the colour nearest `rgb` among those `allowed` says
// yes to, or -1 when none is.
int nearest_ansi(uint32_t rgb, const std::function<bool(int ansi)>& allowed);
// In 16 colours, the colour shown for `rgb`: the nearest, and never black
// for a colour that is not, so that a dim star stays a dot.
uint32_t shown_in_16(uint32_t rgb);
// The SGR parameters that select `rgb` as the foreground (or background)
// at `depth`.
std::string colour_parameters(uint32_t rgb, ColourDepth depth, bool background);

}  // namespace desktop
