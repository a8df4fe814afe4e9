// The terminal the program was started from, used as the PC's text screen
// and as a second keyboard. Never standard output: redirecting that captures
// nothing, as on DOS. There is one controlling terminal per process, and the
// signal handlers must reach its saved settings, so this is a module of free
// functions over one file's state, not a class.
#pragma once

#include <csignal>

namespace desktop::terminal {

// Signals that end or interrupt the run, noted by the handlers and acted on
// by the frame loop at the end of a frame.
struct PendingSignals {
    volatile std::sig_atomic_t interrupt = 0;  // SIGINT: Ctrl-C, a Ctrl-Break
    volatile std::sig_atomic_t terminate = 0;  // SIGTERM or SIGHUP: its number
    // SIGWINCH, or SIGCONT after a stop: the terminal's picture must be
    // fitted and drawn anew.
    volatile std::sig_atomic_t redraw = 0;
};
extern PendingSignals pending_signals;

// Installs the handlers for SIGINT, SIGTERM, SIGHUP and SIGWINCH (each also
// wakes wait()), and makes sure the terminal's settings, and its normal
// screen while the graphics screen is on, come back on every other way out:
// stopped (Ctrl-Z, taken again on resume), killed by a fatal or quit signal,
// or exit() from a library. Call once, before open().
void install_signal_handlers();

// Opens the controlling terminal; false when there is none, and then every
// other call does nothing.
bool open();
bool is_open();

// Echo and line buffering off, so that a typed byte is seen at once and not
// shown; Ctrl-C still raises SIGINT. Bytes typed stay unread. Output goes
// out as written: no newline translation.
void enter_run_mode();
// The settings found at open(). Safe to call more than once.
void restore();

// The terminal as the PC's graphics screen: the alternate screen, cursor
// hidden, colours reset. `leave_extra` (a string that outlives the screen)
// is written before the way back, to clear what only some terminals keep,
// such as images. Every way out leaves the graphics screen.
void enter_graphics_screen(const char* leave_extra);
// Back to the normal screen with the cursor shown and colours reset. Does
// nothing when the graphics screen is not on.
void leave_graphics_screen();

// The terminal's size in cells and, where the terminal reports it, in
// pixels (else 0). False when it cannot be read.
struct WindowSize {
    int columns = 0, rows = 0;
    int width_px = 0, height_px = 0;
};
bool window_size(WindowSize& size);

// Whether a typed byte waits, without reading it.
bool input_waiting();
// Clears the screen and puts the cursor top-left, as a switch into a text
// mode does on the PC.
void clear_screen();
// Discards typed bytes not yet read.
void discard_input();
void write(const char* text, unsigned long length);

// Blocks until a byte is typed (only when `watch_input`; the byte stays
// unread, so a caller that has seen it stops watching), until `other_fd`
// (when not -1) is readable, until wake() is called or a handled signal
// arrives, or for timeout_ms (-1: no limit). Reads nothing but wake()'s.
enum class Wakeup { typed, other, woken, timed_out };
Wakeup wait(bool watch_input, int timeout_ms, int other_fd = -1);
// Ends a wait() in progress, or the next one. Async-signal-safe.
void wake();

}  // namespace desktop::terminal
