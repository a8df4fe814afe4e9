/*
 * Turns the settings' text into a Settings value, checking speed, then aspect, then the two
 * switches; the first unusable value fills the error and ends the reading, so later ones go
 * unchecked.
 */
#include "settings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace desktop {

Settings read_settings(const std::function<const char*(const char*)>& lookup, std::string& error) {
    Settings s;
    error.clear();
    // An empty string counts as unset and keeps the default.
    if (const char* speed = lookup("STARFIELD_SPEED"); speed != nullptr && *speed != '\0') {
        char* end = nullptr;
        const double value = std::strtod(speed, &end);
        const bool in_range =
            value == 0 || (value >= MIN_FRAMES_PER_SECOND && value <= MAX_FRAMES_PER_SECOND);
        // strtod stops at the first character it cannot use: "fast" leaves end at the start,
        // "70fps" leaves it at "fps", and both are refused.
        if (end == speed || *end != '\0' || !std::isfinite(value) || !in_range) {
            error = std::string("STARFIELD_SPEED=") + speed +
                    " is not a speed: give frames per second from 0.01 to 1000000 (default "
                    "70.086), or 0 for as fast as the host goes";
            return s;
        }
        s.frames_per_second = value;
    }
    if (const char* aspect = lookup("STARFIELD_ASPECT"); aspect != nullptr && *aspect != '\0') {
        if (std::strcmp(aspect, "square") == 0) {
            s.square_pixels = true;
        } else if (std::strcmp(aspect, "4:3") != 0) {
            error = std::string("STARFIELD_ASPECT=") + aspect +
                    " is not an aspect: give 4:3 (the default) or square";
            return s;
        }
    }
    // Pointers into s let one loop body set either flag.
    for (const auto& [name, flag] : {std::pair{"STARFIELD_FULLSCREEN", &s.fullscreen},
                                     std::pair{"STARFIELD_FPS", &s.report_frame_rate}}) {
        const char* value = lookup(name);
        if (value == nullptr || *value == '\0') continue;
        // The whole string is compared, so "10" is refused and the first character alone can then
        // decide.
        if (std::strcmp(value, "1") != 0 && std::strcmp(value, "0") != 0) {
            error =
                std::string(name) + "=" + value + " is not a switch: give 1 for on or 0 for off";
            return s;
        }
        *flag = value[0] == '1';
    }
    return s;
}

}  // namespace desktop
