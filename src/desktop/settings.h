// The desktop program's settings. The demo takes no arguments, so they come
// from the environment.
#pragma once

#include <optional>
#include <string>

#include "vga.h"

namespace desktop {

struct Settings {
    double frames_per_second = vga::REFRESH_HZ;  // 0: as fast as the host goes
    bool square_pixels = false;                  // else 4:3
    bool fullscreen = false;
    bool report_frame_rate = false;  // frames drawn and per second, on stderr at the end
};

// Reads STARFIELD_SPEED, STARFIELD_ASPECT, STARFIELD_FULLSCREEN and
// STARFIELD_FPS through
// `lookup` (getenv, or a table in tests). An unusable value gives nothing and
// a one-line message naming the setting and what it accepts.
Settings read_settings(const char* (*lookup)(const char* name), std::string& error);

}  // namespace desktop
