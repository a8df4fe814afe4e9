#include "window_events.h"

#include <algorithm>

#include "desktop/tty/terminal_keyboard.h"

namespace desktop {

namespace {

// Where the window system's connection cannot be watched, the longest wait
// before the terminal and signals are looked at again.
constexpr int UNWATCHED_SLICE_MS = 50;
// How long a key may wait unread while the connection is not watched: about
// a frame, where the demo itself looks for keys once a frame.
constexpr int READ_AGAIN_MS = 20;
// The longest SDL goes without reading the window system's events.
constexpr double PUMP_AT_LEAST_S = 0.25;

}  // namespace

double sdl_now_s() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / SDL_GetPerformanceFrequency();
}

void WindowEvents::pump() {
    // On X11, SDL's pump reads the connection a few times over, each a
    // system call, on every wake-up: only when the wait saw it readable,
    // Xlib holds events already read (with a reply), or a while has passed
    // (SDL's own timers: focus, the screensaver's reset).
    const double now = sdl_now_s();
    if (x_display_ != nullptr && !connection_readable_ && !events_queued(x_display_) &&
        now - pumped_s_ < PUMP_AT_LEAST_S)
        return;
    SDL_PumpEvents();
    connection_readable_ = false;
    pumped_s_ = now;
}

void WindowEvents::wait(int timeout_ms, bool watch_terminal, bool put_completion_due) {
    pump();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    if (put_completion_due) {
        // The put's completion comes just after it: not woken by it, the
        // connection is read at the next frame, or after at most
        // READ_AGAIN_MS where the next frame is further off (the text
        // screen), so that a key waits no longer than that.
        terminal::keyboard::wait(watch_terminal, std::min(timeout_ms, READ_AGAIN_MS));
        connection_readable_ = true;
        return;
    }
    if (fd_ >= 0) {
        connection_readable_ = terminal::keyboard::wait(watch_terminal, timeout_ms, fd_) ==
                               terminal::keyboard::Wakeup::other;
        return;
    }
    // A window system whose connection SDL does not give: SDL's own wait, in
    // slices short enough to see a key in the terminal or a signal soon.
    SDL_WaitEventTimeout(nullptr, std::min(timeout_ms, UNWATCHED_SLICE_MS));
}

}  // namespace desktop
