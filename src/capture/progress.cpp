/*
 * Draws a self-overwriting status line on stderr. An update() returns early unless stderr is a
 * terminal and the next redraw time has come, and clear() erases only a line that was drawn.
 */
#include "progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace capture {

// start_ calls clock_, so clock_ must stay declared before it: members are initialised in
// declaration order.
Progress::Progress(uint32_t total, Clock clock)
    : total_(total),
      clock_(std::move(clock)),
      shown_(isatty(STDERR_FILENO) != 0),
      start_(clock_()),
      next_(start_ + FIRST_AFTER) {}

void Progress::update(uint32_t frame) {
    if (!shown_) return;
    const auto now = clock_();
    if (now < next_) return;
    next_ = now + REDRAWN_EVERY;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double frames_per_second = frame / seconds;
    // Frame 300 of 1200 after 10 s gives 30 frames/s, so 900 / 30 = 30 s left.
    const double seconds_left = (total_ - frame) / frames_per_second;
    char line[160];
    int length = std::snprintf(
        line, sizeof line, "starfield-capture: frame %u of %u, %.*f frames/s, %.0f s left", frame,
        total_, frames_per_second < 100 ? 1 : 0, frames_per_second, std::ceil(seconds_left));
    // A line that wrapped could not be taken back by a carriage return.
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
        length = std::min(length, size.ws_col - 1);
    std::fprintf(stderr, "\r%.*s\033[K", length, line);
    drawn_ = true;
}

void Progress::clear() {
    if (drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
}

}  // namespace capture
