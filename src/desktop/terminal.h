// The terminal the program was started from, used as the PC's text screen
// and as a second keyboard. Never standard output: redirecting that captures
// nothing, as on DOS. There is one controlling terminal per process, and the
// signal handlers must reach its saved settings, so this is a module of free
// functions over one file's state, not a class.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>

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
// The settings found at open(). Safe to call more than once. At the end of
// run mode, what was typed and not taken is sorted first: only plain keys
// (characters, Enter, Backspace) are left for the next program, as DOS
// leaves the key; an Escape, escape sequences (arrows, function keys,
// Alt+key) and other control characters are read and dropped, so that they
// do not join the shell's next command. Leaving a key needs the kernel to
// let a process push input back (TIOCSTI); where it does not, none is left.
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

// Whether a typed byte waits. Answers to ask_colour_count() that come late
// are read and dropped here, and are no keystroke.
bool input_waiting();
// Clears the screen and puts the cursor top-left, as a switch into a text
// mode does on the PC.
void clear_screen();
// Discards typed bytes not yet taken.
void discard_input();
void write(const char* text, unsigned long length);

// Blocks until a byte is typed (only when `watch_input`; the byte stays
// untaken, so a caller that has seen it stops watching; a terminal's late
// answer may wake it too, so the caller asks input_waiting()), until `other_fd`
// (when not -1) is readable, until wake() is called or a handled signal
// arrives, or for timeout_ms (-1: no limit). Reads nothing but wake()'s.
enum class Wakeup { typed, other, woken, timed_out };
Wakeup wait(bool watch_input, int timeout_ms, int other_fd = -1);
// Ends a wait() in progress, or the next one. Async-signal-safe.
void wake();

// Asks the terminal how many colours its text can have, in run mode and
// before the graphics screen: 16777216 for 24-bit colour, else the count
// it names, or 0 when it does not say within timeout_ms. Nothing of the
// answers reaches the screen or the next program; those that come later
// are dropped as they arrive. Bytes typed meanwhile are a keystroke, as
// any other. Call at most once.
int ask_colour_count(int timeout_ms);

// What bytes read from the terminal hold, piece by piece.
enum class InputKind {
    character,          // a printable character, UTF-8 included
    editing_key,        // Enter or Backspace
    control,            // any other control character, or a byte that is no character
    key_sequence,       // an Escape or an escape sequence: arrows, function keys, Alt+key
    answer,             // a terminal's string answer (DCS, OSC, ...)
    device_attributes,  // the answer to a primary device attributes request
    incomplete,         // the bytes end inside a piece: the rest may be on its way
};
struct InputPiece {
    InputKind kind;
    std::size_t length;
};
// The first piece of `bytes`, which is not empty.
InputPiece first_input_piece(std::string_view bytes);
// The pieces of `typed` that are harmless at a shell's prompt, in order:
// characters, Enter and Backspace. An incomplete piece at the end is dropped.
std::string keys_to_leave(std::string_view typed);
// The colour count an answer (a whole piece of kind `answer`) gives:
// DECRQSS of a 24-bit foreground colour kept as such gives 16777216, an
// XTGETTCAP answer for `colors` its number; 0 for any other answer.
int colour_count_in_answer(std::string_view answer);

}  // namespace desktop::terminal
