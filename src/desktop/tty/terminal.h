// The terminal the program was started from, as the PC's text screen and,
// in terminal_keyboard.h, as a second keyboard. Never standard output:
// redirecting that captures nothing, as on DOS. There is one controlling
// terminal per process, and the signal handlers must reach its saved
// settings, so this is a module of free functions over one file's state,
// not a class.
#pragma once

namespace desktop::terminal {

// Opens the controlling terminal; false when there is none, and then every
// other call does nothing.
bool open();
bool is_open();
// The open terminal's descriptor, -1 when there is none.
int descriptor();

// Echo and line buffering off, so that a typed byte is seen at once and not
// shown; Ctrl-C still raises SIGINT. Bytes typed stay unread. Output goes
// out as written: no newline translation.
void enter_run_mode();
bool in_run_mode();
// The settings found at open(), and the normal screen. Safe to call more
// than once. keyboard::leave_typed_keys() comes first, while run mode holds.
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

// Clears the screen and puts the cursor top-left, as a switch into a text
// mode does on the PC.
void clear_screen();
// Writes all of `text`, unless the terminal is gone or gives up after
// give_up_blocked_writes(). Async-signal-safe.
void write(const char* text, unsigned long length);

// For the signal handlers, async-signal-safe: give_back() puts back the
// settings found at open() and the normal screen (a stop, a fatal signal,
// exit()); take_again() takes the terminal as it was before, and says
// whether the graphics screen is on again, to be drawn anew.
void give_back();
bool take_again();
// The run is told to end: a write the terminal does not take (Ctrl-S, a
// stuck connection) is given up when a signal interrupts it.
void give_up_blocked_writes();

}  // namespace desktop::terminal
