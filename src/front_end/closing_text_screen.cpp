#include "closing_text_screen.h"

#include "text_screen.h"

namespace desktop {

namespace {

// The VGA's cursor turns on or off every 16 refreshes.
constexpr double CURSOR_BLINK_S = 16 / vga::REFRESH_HZ;

// The text screen's indices: one screen, drawn again at each blink.
uint8_t text_indices[TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT];

}  // namespace

void show_closing_text_screen(const emulated_pc::Pc& pc, ClosingWindow& window, double seconds) {
    const bool timed = seconds > 0;
    const double end_s = window.now_s() + seconds;
    double blink_s = window.now_s() + CURSOR_BLINK_S;
    bool cursor_shown = true, redraw = true;
    while (!window.ended_from_outside()) {
        if (redraw) {
            draw_text_screen(pc, cursor_shown, text_indices, TEXT_SCREEN_WIDTH);
            window.show_text(text_indices);
            redraw = false;
        }
        const double now = window.now_s();
        if (timed && now >= end_s) break;
        // A blink already due (a slow redraw) waits for nothing: a negative
        // time would be a wait without end.
        const double wake_s = timed && end_s < blink_s ? end_s : blink_s;
        const int wait_ms = static_cast<int>((wake_s - now) * 1000) + 1;
        const ClosingWindow::Events events = window.wait_for_events(wait_ms > 0 ? wait_ms : 0);
        if (events.end) break;
        if (events.redraw) redraw = true;
        if (window.now_s() >= blink_s) {
            cursor_shown = !cursor_shown;
            blink_s += CURSOR_BLINK_S;
            redraw = true;
        }
    }
}

}  // namespace desktop
