// What Windows asks of a screensaver on its command line, read apart from
// Win32 so that it is tested on every host.
#pragma once

#include <cstdint>
#include <string>

namespace desktop {

enum class SaverMode {
    settings,     // /c: the settings dialog (also with no argument)
    full_screen,  // /s: the saver itself, on every monitor
    preview,      // /p HWND: drawn into the Display Settings' little screen
};

struct SaverRequest {
    SaverMode mode = SaverMode::settings;
    // /p's window, or the window /c:HWND names as the dialog's owner; 0 for
    // none. A number only: whether it is a window is the caller's to ask.
    std::uintptr_t window = 0;
    // The handle as it was given, for messages.
    std::string window_text;
};

// Reads Windows' screensaver arguments, argv[1] on (argv[0] is the
// program): /s, /p HWND and /c with or without a handle, the letter in
// either case and after / or -, the handle after a space or a colon, in
// decimal (as Windows writes it) or hexadecimal after 0x. No argument is
// /c. False, with one line in `error`, for anything else: another option,
// /p without a handle, a handle that is no number, words left over.
bool read_saver_request(int argc, const char* const* argv, SaverRequest& request,
                        std::string& error);

}  // namespace desktop
