// Outside text in a message: an argument or an environment variable's value
// named where it is refused.
#pragma once

#include <string>
#include <string_view>

namespace front_end {

// `text` as a message shows it: its control characters, which would move the
// cursor or start a terminal's own sequence where the message is printed,
// as \xNN; every other byte as it is.
inline std::string shown_in_message(std::string_view text) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += DIGITS[byte >> 4];
            shown += DIGITS[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace front_end
