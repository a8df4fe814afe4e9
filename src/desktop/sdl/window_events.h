// When the window reads its window system's events, and how it waits for
// them together with the terminal and the signals: one wake-up a frame
// where it can be, no system call for nothing.
#pragma once

#include <SDL.h>

#include "desktop/x11/x11_server.h"

namespace desktop {

class WindowEvents {
  public:
    // The window system's connection `fd`, where SDL gives it (X11,
    // Wayland), so that one poll() waits on it, the terminal and the
    // signals at once; -1 elsewhere. `x_display`: the X server, where SDL
    // runs on one; null elsewhere.
    WindowEvents(int fd, ::Display* x_display) : fd_(fd), x_display_(x_display) {}

    // Has SDL read the window system's events into its queue, where there
    // may be any.
    void pump();

    // Sleeps until the window's events come, the terminal's byte (where
    // `watch_terminal`), a signal or `timeout_ms`. Events that SDL has
    // already read from the window system are not on its connection any
    // more, so those end the wait first. Where `put_completion_due` (see
    // X11Picture::completion_due()), the connection is not watched, so
    // that the completion does not wake the program a moment after the put.
    void wait(int timeout_ms, bool watch_terminal, bool put_completion_due);

  private:
    int fd_;
    ::Display* x_display_;
    // Whether the window system's connection may hold what SDL has not
    // read, and when SDL last read it.
    bool connection_readable_ = true;
    double pumped_s_ = 0;
};

// Seconds on SDL's monotonic clock.
double sdl_now_s();

}  // namespace desktop
