// starfield: the demo on the emulated PC, its screen a window of the desktop
// or the terminal itself, as the settings in the environment choose, or the
// window a screensaver gives it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop/loop/command_line.h"
#include "desktop/loop/settings.h"
#include "desktop/saver/saver_screen.h"
#include "desktop/saver/saver_target.h"
#include "desktop/sdl/window_screen.h"
#include "desktop/terminal/terminal_screen.h"
#include "desktop/tty/signals.h"

namespace {

// --help and --version: the answer on stdout, nothing else opened. 1 when
// it cannot be written (a closed or full stdout), as the answer is all
// that was asked.
int answer(desktop::Request request) {
    if (request == desktop::Request::help)
        std::fputs(desktop::USAGE, stdout);
    else
        std::fputs("starfield " STARFIELD_VERSION "\n", stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "starfield: cannot write to standard output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

// The demo takes no arguments: only those of a screensaver's hack, --help
// and --version are read.
int main(int argc, char** argv) {
    const desktop::Request request = desktop::read_request(argc, argv);
    if (request != desktop::Request::run) return answer(request);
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
    int status = 0;
    if (saver.wanted)
        status = desktop::run_as_saver(settings, saver);
    else
        status = settings.screen == desktop::ScreenKind::terminal
                     ? desktop::run_in_terminal(settings)
                     : desktop::run_in_window(settings);
    // A run ended by SIGTERM or SIGHUP dies of it, everything put back.
    desktop::signals::end_process(status);
}
