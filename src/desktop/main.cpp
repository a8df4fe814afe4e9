// starfield: the demo on the emulated PC, its screen a window of the desktop
// or the terminal itself, as the settings in the environment choose, or the
// window a screensaver gives it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "saver_screen.h"
#include "saver_target.h"
#include "settings.h"
#include "terminal_screen.h"
#include "window_screen.h"

// The demo takes no arguments: only those of a screensaver's hack are read.
int main(int argc, char** argv) {
    std::string error;
    const desktop::Settings settings = desktop::read_settings(std::getenv, error);
    std::string saver_error;
    const desktop::SaverTarget saver =
        desktop::find_saver_target(argc, argv, std::getenv, saver_error);
    if (error.empty()) error = saver_error;
    if (!error.empty()) {
        std::fprintf(stderr, "starfield: %s\n", error.c_str());
        return 2;
    }
    if (saver.wanted) return desktop::run_as_saver(settings, saver);
    return settings.screen == desktop::ScreenKind::terminal ? desktop::run_in_terminal(settings)
                                                            : desktop::run_in_window(settings);
}
