// The text screen a screen of pixels shows at the end of a run where no
// terminal is the PC's text screen (a window started from a desktop menu or
// on Windows, UEFI firmware): the same for every one, which it reaches
// through ClosingWindow. Freestanding.
#pragma once

#include <stdint.h>

#include "emulated_pc/emulated_pc.h"

namespace desktop {

// What the closing text screen needs of a window.
class ClosingWindow {
  public:
    // What the window's events since the last wait said.
    struct Events {
        bool end = false;     // a key, a click, the close button
        bool redraw = false;  // the picture must be drawn whole again
    };

    virtual ~ClosingWindow() = default;
    // Seconds on a monotonic clock.
    virtual double now_s() = 0;
    // Whether the run must end without waiting more (a terminating signal).
    virtual bool ended_from_outside() { return false; }
    // Shows TEXT_SCREEN_SIZE indices into TEXT_PALETTE (text_screen.h), row
    // after row.
    virtual void show_text(const uint8_t* indices) = 0;
    // Sleeps for `timeout_ms` or until the window's events come, then reads
    // them. When they ask for a redraw, the window has forgotten what it
    // showed: the next show_text() draws all of it.
    virtual Events wait_for_events(int timeout_ms) = 0;
};

// Started with no terminal, a window shows the text screen this long.
constexpr double TEXT_SCREEN_SECONDS = 5.0;

// Shows `pc`'s text screen in `window`, its cursor blinking as the VGA's,
// until the window's events end it or `seconds` pass (with 0, only the
// events end it).
void show_closing_text_screen(const emulated_pc::Pc& pc, ClosingWindow& window,
                              double seconds = TEXT_SCREEN_SECONDS);

}  // namespace desktop
