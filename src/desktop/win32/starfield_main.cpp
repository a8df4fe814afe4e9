// starfield.exe: the demo on the emulated PC in a window of the Windows
// desktop, with the settings from the environment.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/loop/command_line.h"
#include "desktop/loop/settings.h"
#include "win32_picture.h"
#include "windows_window.h"

namespace {

constexpr char USAGE[] =
    "Usage: starfield [--help | --version]\n"
    "A star field streaming out of the middle of the screen behind a shaded logo,\n"
    "on an emulated PC in a window. Any key, a click or the close button ends it;\n"
    "the window then shows the PC's text screen. Alt+Enter: full screen.\n"
    "Settings, from the environment: STARFIELD_SPEED=N (frames per second, 0.01 to\n"
    "1000000, 0 as fast as it goes; default 70.086), STARFIELD_ASPECT=square,\n"
    "STARFIELD_FULLSCREEN=1, STARFIELD_FPS=1 (frames per second on stderr).\n"
    "Exit status: 0; 255 after Ctrl+Break; 1 when no window can be made; 2 for an\n"
    "unusable setting.\n";

}  // namespace

// The demo takes no arguments: only --help and --version are read.
int main(int argc, char** argv) {
    switch (desktop::read_request(argc, argv)) {
        case desktop::Request::help:
            std::fputs(USAGE, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case desktop::Request::version:
            std::fputs("starfield " STARFIELD_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case desktop::Request::run:
            break;
    }
    std::string error;
    const desktop::Settings settings = desktop::read_settings(std::getenv, error);
    if (!error.empty()) {
        desktop::tell_user(error);
        return 2;
    }
    desktop::draw_at_display_pixels();
    return desktop::run_in_windows_window(settings);
}
