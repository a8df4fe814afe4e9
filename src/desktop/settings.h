// The desktop program's settings. The demo takes no arguments, so they come
// from the environment.
#pragma once

#include <functional>
#include <string>

#include "vga.h"

namespace desktop {

// STARFIELD_SPEED's range besides 0: slower than a frame every 100 s is no
// demo, and the wait for a frame must stay a sane number of milliseconds.
constexpr double MIN_FRAMES_PER_SECOND = 0.01;
constexpr double MAX_FRAMES_PER_SECOND = 1e6;

struct Settings {
    double frames_per_second = vga::REFRESH_HZ;  // 0: as fast as the host goes
    bool square_pixels = false;                  // else 4:3
    bool fullscreen = false;
    bool report_frame_rate = false;  // frames drawn and per second, on stderr at the end
};

// Reads STARFIELD_SPEED, STARFIELD_ASPECT, STARFIELD_FULLSCREEN and
// STARFIELD_FPS through `lookup` (getenv, or a table in tests), which gives
// null for a setting that is not there. An unusable value gives the defaults
// and, in `error`, a one-line message naming the setting and what it accepts.
Settings read_settings(const std::function<const char*(const char* name)>& lookup,
                       std::string& error);

}  // namespace desktop
