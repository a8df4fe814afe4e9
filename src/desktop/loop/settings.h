// The desktop program's settings. The demo takes no arguments, so they come
// from the environment.
#pragma once

#include <functional>
#include <string>

#include "platform/vga.h"

namespace desktop {

// STARFIELD_SPEED's range besides 0: slower than a frame every 100 s is no
// demo, and the wait for a frame must stay a sane number of milliseconds.
constexpr double MIN_FRAMES_PER_SECOND = 0.01;
constexpr double MAX_FRAMES_PER_SECOND = 1e6;

// Where the PC's screen is: a window, or the terminal for both modes.
enum class ScreenKind { window, terminal };
// How the terminal shows the graphics mode.
enum class TerminalGraphics { symbols, kitty, sixel };
// What chose the terminal's graphics: nothing (symbols, unless the terminal
// itself says it shows sixel), TERM and its kin, or
// STARFIELD_TERMINAL_GRAPHICS.
enum class GraphicsChoice { none, environment, setting };
// The colours a terminal's text can have.
enum class ColourDepth { true_colour, palette_256, ansi_16 };
// What a cell may show: any of the 16 quadrant block elements, only the
// half and full blocks (the Linux console's fonts), or, where the locale's
// character set is not UTF-8, no block elements at all: one colour a cell,
// written as a space in a background colour, plain ASCII.
enum class Glyphs { quadrants, half_blocks, spaces };

struct Settings {
    double frames_per_second = vga::REFRESH_HZ;  // 0: as fast as the host goes
    bool square_pixels = false;                  // else 4:3
    bool fullscreen = false;
    bool report_frame_rate = false;  // frames drawn and per second, on stderr at the end
    ScreenKind screen = ScreenKind::window;
    TerminalGraphics terminal_graphics = TerminalGraphics::symbols;
    GraphicsChoice graphics_chosen_by = GraphicsChoice::none;
    // False for the Linux console, which shows the start-up's questions as
    // text where others answer them.
    bool terminal_takes_questions = true;
    ColourDepth colour_depth = ColourDepth::ansi_16;
    Glyphs glyphs = Glyphs::quadrants;
};

// Whether `lookup` names a display: DISPLAY, WAYLAND_DISPLAY, or a video
// driver chosen outright (SDL_VIDEODRIVER). SDL falls back to drawing
// off-screen when no window system answers; a demo nobody can see is no
// use, so without one of these there is no window.
bool display_named(const std::function<const char*(const char* name)>& lookup);

// The video drivers SDL is to try, as its SDL_VIDEODRIVER list, for the
// window systems `lookup` names: "x11" for DISPLAY, "wayland" for
// WAYLAND_DISPLAY, both in SDL's own order. Left to itself SDL falls back
// to a driver that draws nowhere when the one named does not answer (a
// DISPLAY left from a session that has ended): a run nobody sees, that
// nothing ends. Empty when SDL_VIDEODRIVER chooses, or nothing is named.
std::string video_drivers_named(const std::function<const char*(const char* name)>& lookup);

// Reads STARFIELD_SPEED, STARFIELD_ASPECT, STARFIELD_FULLSCREEN,
// STARFIELD_FPS, STARFIELD_DISPLAY and STARFIELD_TERMINAL_GRAPHICS through
// `lookup` (getenv, or a table in tests), which gives null for a variable
// that is not there. Where those leave it open, the display is a window when
// one is named (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER), the terminal
// otherwise, and what the terminal can show comes from TERM, TERM_PROGRAM,
// KITTY_WINDOW_ID, COLORTERM, XTERM_VERSION and VTE_VERSION, as terminal
// graphics tools read them; the terminal screen may still ask the terminal
// for more than they say. An
// unusable value gives the defaults and, in `error`, a one-line message
// naming the setting and what it accepts.
Settings read_settings(const std::function<const char*(const char* name)>& lookup,
                       std::string& error);

}  // namespace desktop
