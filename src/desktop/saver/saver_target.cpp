#include "saver_target.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "front_end/message_text.h"

namespace desktop {

namespace {

// A window's id is a 32-bit number in the X protocol (of which servers use
// 29 bits): anything larger is no window.
constexpr unsigned long LARGEST_WINDOW_ID = UINT32_MAX;
constexpr int DECIMAL = 10, HEXADECIMAL = 16;

// A window's id as X programs write it (xwininfo and XScreenSaver in
// hexadecimal after 0x, xdotool in decimal); false for anything else, a
// zero (no window has it) included.
bool parse_window_id(std::string_view text, unsigned long& id) {
    int base = DECIMAL;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = HEXADECIMAL;
    }
    // from_chars takes no sign, space or prefix of its own.
    unsigned long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || failure != std::errc{} || stop != end || value == 0 ||
        value > LARGEST_WINDOW_ID)
        return false;
    id = value;
    return true;
}

// The option as it was spelled (one dash or two) when `argument` is
// `name`, or `name=...` with its value in `value`; nothing otherwise.
std::optional<std::string_view> option_spelled(std::string_view argument, std::string_view name,
                                               std::optional<std::string_view>& value) {
    std::string_view rest = argument;
    if (rest.starts_with("--"))
        rest.remove_prefix(2);
    else if (rest.starts_with("-"))
        rest.remove_prefix(1);
    else
        return std::nullopt;
    if (!rest.starts_with(name)) return std::nullopt;
    rest.remove_prefix(name.size());
    value.reset();
    if (rest.starts_with("="))
        value = rest.substr(1);
    else if (!rest.empty())
        return std::nullopt;
    return argument.substr(0, argument.size() - rest.size());
}

}  // namespace

SaverTarget find_saver_target(int argc, const char* const* argv,
                              const std::function<const char*(const char* name)>& lookup,
                              std::string& error) {
    SaverTarget target;
    std::optional<std::string_view> window_id;
    std::string_view window_option;  // as spelled, for messages
    for (int i = 1; i < argc; ++i) {
        std::optional<std::string_view> value;
        if (option_spelled(argv[i], "root", value) && !value) {
            target.root = true;
        } else if (const auto spelled = option_spelled(argv[i], "window-id", value)) {
            window_option = *spelled;
            if (!value && i + 1 < argc) value = argv[++i];
            window_id = value.value_or("");
        }
    }
    const char* from_saver = lookup("XSCREENSAVER_WINDOW");
    if (from_saver != nullptr && *from_saver == '\0') from_saver = nullptr;
    target.wanted = window_id || from_saver != nullptr || target.root;
    if (!window_id && from_saver == nullptr) return target;

    target.root = false;
    if (window_id && window_id->empty()) {
        error = std::string(window_option) + " needs a window's id: " + std::string(window_option) +
                " ID or " + std::string(window_option) + "=ID, such as 0x1a00007";
        return target;
    }
    const std::string_view text = window_id ? *window_id : std::string_view(from_saver);
    target.given = text;
    if (!parse_window_id(text, target.id)) {
        error = (window_id ? std::string(window_option) : std::string("XSCREENSAVER_WINDOW")) +
                "=" + front_end::shown_in_message(target.given) +
                " is not a window: a window's number is needed, such as 0x1a00007";
    }
    return target;
}

}  // namespace desktop
