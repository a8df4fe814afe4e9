/*
 * Turns a screensaver's command line into a SaverRequest in one pass: the option word gives the
 * mode, then a handle is looked for in the same word or the next, and whatever remains is refused.
 * Text is checked in full before it is converted. A false return can leave the request partly
 * filled, so its fields count only after true.
 */
#include "saver_arguments.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "front_end/message_text.h"

namespace desktop {

namespace {

// `text` as a window handle: decimal, or hexadecimal after 0x; nothing
// else, no sign, no blanks.
bool read_handle(const std::string& text, std::uintptr_t& handle) {
    // A bare "0x" is too short to count as hexadecimal, so it is read as decimal and refused at
    // the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty()) return false;
    for (const char c : digits)
        if (!(hex ? std::isxdigit(static_cast<unsigned char>(c))
                  : std::isdigit(static_cast<unsigned char>(c))))
            return false;
    // strtoull sets errno on overflow but does not clear it on success, so an older ERANGE would
    // refuse a good number.
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    // Where pointers have 32 bits, 4294967296 fits the long long but not a handle.
    if (errno == ERANGE || value > UINTPTR_MAX) return false;
    handle = static_cast<std::uintptr_t>(value);
    return true;
}

std::string not_an_option(const std::string& option) {
    return "\"" + front_end::shown_in_message(option) +
           "\" is not a screensaver's option: give /s, /p HWND or /c";
}

}  // namespace

bool read_saver_request(int argc, const char* const* argv, SaverRequest& request,
                        std::string& error) {
    request = SaverRequest{};
    error.clear();
    if (argc < 2) return true;
    const std::string option = argv[1];
    if (option.size() < 2 || (option[0] != '/' && option[0] != '-') ||
        (option.size() > 2 && option[2] != ':')) {
        error = not_an_option(option);
        return false;
    }
    switch (std::tolower(static_cast<unsigned char>(option[1]))) {
        case 's':
            request.mode = SaverMode::full_screen;
            break;
        case 'p':
            request.mode = SaverMode::preview;
            break;
        case 'c':
            request.mode = SaverMode::settings;
            break;
        default:
            error = not_an_option(option);
            return false;
    }
    // The handle: after a colon in the same word, or the next word.
    int next = 2;
    // "/p:" counts as given with an empty handle, which read_handle() then refuses.
    bool handle_given = option.size() > 2;
    std::string handle = handle_given ? option.substr(3) : "";
    if (!handle_given && request.mode != SaverMode::full_screen && argc > 2) {
        handle = argv[next++];
        handle_given = true;
    }
    if (handle_given && request.mode == SaverMode::full_screen) {
        error = not_an_option(option);
        return false;
    }
    if (!handle_given && request.mode == SaverMode::preview) {
        error = "/p needs the handle of the window to draw into";
        return false;
    }
    if (handle_given) {
        if (!read_handle(handle, request.window)) {
            error = "\"" + front_end::shown_in_message(handle) +
                    "\" is not a window handle: give a number";
            return false;
        }
        request.window_text = handle;
    }
    // next is 3 once a separate handle was taken, else 2: "/c 5 x" and "/s 5" both fail here.
    if (argc > next) {
        error =
            "\"" + front_end::shown_in_message(argv[next]) + "\" is more than a screensaver takes";
        return false;
    }
    return true;
}

}  // namespace desktop
