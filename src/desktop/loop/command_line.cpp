/*
 * Finds out whether the command line asks only for an answer, and holds the help text that main()
 * prints for one of those answers. An argument that is not recognised raises no error here: the
 * scan passes over it, and main() hands the same argc and argv to find_saver_target() afterwards.
 * As main() calls read_request() before reading the settings, --help works even when a STARFIELD_*
 * value is unusable.
 */
#include "command_line.h"

#include <string_view>

namespace desktop {

Request read_request(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        // As a string_view the argument is compared by its characters; == on the bare pointers
        // would compare addresses.
        const std::string_view argument = argv[i];
        // The first match wins, wherever it stands: "--window-id --help" gives help, although an
        // ID is expected there.
        if (argument == "--help") return Request::help;
        if (argument == "--version") return Request::version;
    }
    return Request::run;
}

// The extern declaration in command_line.h gives this const pointer external linkage, which
// main.cpp needs. The speed range and default are typed out here, so they must change together
// with MIN_FRAMES_PER_SECOND, MAX_FRAMES_PER_SECOND and vga::REFRESH_HZ.
const char* const USAGE =
    "Usage: starfield\n"
    "       starfield --root | --window-id ID | --window-id=ID\n"
    "       starfield --help | --version\n"
    "\n"
    "A 320 x 200, 256-colour star field streaming out of the middle of the screen\n"
    "behind a shaded logo, on an emulated VGA PC, until any key. In a window when a\n"
    "display is named, else in the terminal, which then is the whole screen.\n"
    "Other arguments are ignored: the demo takes none.\n"
    "\n"
    "Settings, from the environment:\n"
    "  STARFIELD_SPEED=N          frames per second, 0.01 to 1000000 (default 70.086,\n"
    "                             the VGA's refresh); 0 runs as fast as it goes\n"
    "  STARFIELD_ASPECT=square    square pixels (8:5) instead of the PC's 4:3\n"
    "  STARFIELD_FULLSCREEN=1     start the window in borderless fullscreen\n"
    "  STARFIELD_FPS=1            at the end, frames drawn and per second on stderr\n"
    "  STARFIELD_DISPLAY=window|terminal\n"
    "                             where the PC's screen is (default: a window when\n"
    "                             DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER is set)\n"
    "  STARFIELD_TERMINAL_GRAPHICS=symbols|kitty|sixel\n"
    "                             how the terminal shows the graphics (default: from\n"
    "                             TERM, TERM_PROGRAM and KITTY_WINDOW_ID)\n"
    "\n"
    "As a screensaver's hack (XScreenSaver), drawing into a window it is given:\n"
    "  --root                     XSCREENSAVER_WINDOW's window, else the root window\n"
    "  --window-id ID             the window ID, in decimal or hexadecimal after 0x\n"
    "                             (also --window-id=ID; -root and -window-id alike)\n"
    "\n"
    "Keys: any key ends it; Ctrl-C in the terminal, Ctrl+Pause in the window, is the\n"
    "PC's Ctrl-Break; Alt+Enter toggles fullscreen.\n"
    "\n"
    "Exit status:\n"
    "  0    the demo ended (a key, the close button)\n"
    "  255  it ended with Ctrl-Break\n"
    "  1    no display and no terminal; no window or display that can be opened;\n"
    "       a terminal that cannot move its cursor (TERM=dumb); the window, the\n"
    "       screensaver's window or the X server gone; one line on stderr says which\n"
    "  2    an unusable setting or argument, named in one line on stderr\n"
    "  SIGTERM and SIGHUP end it at the end of a frame, the terminal put back; it\n"
    "  then dies of that signal, which a shell shows as 128 + its number.\n";

}  // namespace desktop
