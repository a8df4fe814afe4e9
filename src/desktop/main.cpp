// starfield: the demo on the emulated PC, its screen a window of the desktop
// or the terminal itself, as the settings in the environment choose.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings.h"
#include "terminal_screen.h"
#include "window_screen.h"

// Any arguments are ignored: the demo takes none.
int main(int, char**) {
    std::string error;
    const desktop::Settings settings = desktop::read_settings(std::getenv, error);
    if (!error.empty()) {
        std::fprintf(stderr, "starfield: %s\n", error.c_str());
        return 2;
    }
    return settings.screen == desktop::ScreenKind::terminal ? desktop::run_in_terminal(settings)
                                                            : desktop::run_in_window(settings);
}
