// starfield.scr: the demo as a Windows screensaver, with Windows' arguments
// (/s, /p HWND, /c) and the settings from the environment.
#include <cstdlib>
#include <string>

#include "desktop/loop/settings.h"
#include "saver_arguments.h"
#include "win32_picture.h"
#include "windows_saver.h"

int main(int argc, char** argv) {
    desktop::SaverRequest request;
    std::string error;
    if (!desktop::read_saver_request(argc, argv, request, error)) {
        desktop::tell_user(error);
        return 2;
    }
    const desktop::Settings settings = desktop::read_settings(std::getenv, error);
    if (!error.empty()) {
        desktop::tell_user(error);
        return 2;
    }
    desktop::draw_at_display_pixels();
    return desktop::run_windows_saver(settings, request);
}
