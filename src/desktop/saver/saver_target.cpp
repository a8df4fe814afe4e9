#include "saver_target.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace desktop {

namespace {

// A window's id as X programs write it; false for anything else, a zero
// (no window has it) included.
bool parse_window_id(const char* text, unsigned long& id) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (errno != 0 || *end != '\0' || value == 0 || value > 0xFFFF'FFFFul) return false;
    id = value;
    return true;
}

bool is_option(std::string_view argument, std::string_view name) {
    if (argument.starts_with("--"))
        argument.remove_prefix(2);
    else if (argument.starts_with("-"))
        argument.remove_prefix(1);
    else
        return false;
    return argument == name;
}

}  // namespace

SaverTarget find_saver_target(int argc, const char* const* argv,
                              const std::function<const char*(const char* name)>& lookup,
                              std::string& error) {
    SaverTarget target;
    const char* window_id = nullptr;
    bool window_id_given = false;
    for (int i = 1; i < argc; ++i) {
        if (is_option(argv[i], "root")) {
            target.root = true;
        } else if (is_option(argv[i], "window-id")) {
            window_id_given = true;
            window_id = i + 1 < argc ? argv[++i] : nullptr;
        }
    }
    const char* from_saver = lookup("XSCREENSAVER_WINDOW");
    if (from_saver != nullptr && *from_saver == '\0') from_saver = nullptr;
    target.wanted = window_id_given || from_saver != nullptr || target.root;
    if (!window_id_given && from_saver == nullptr) return target;

    const char* text = window_id_given ? window_id : from_saver;
    target.root = false;
    if (!parse_window_id(text, target.id)) {
        error = std::string(window_id_given ? "--window-id" : "XSCREENSAVER_WINDOW") + "=" +
                (text ? text : "") +
                " is not a window: a window's number is needed, such as 0x1a00007";
    }
    return target;
}

}  // namespace desktop
