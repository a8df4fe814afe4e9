// The signals that reach the desktop program, noted by their handlers and
// acted on by the machine loop at the end of a frame. Process state, one
// per process: a module of free functions, not a class.
#pragma once

namespace desktop::signals {

// Installs the handlers: SIGINT (Ctrl-C, the PC's Ctrl-Break), SIGTERM and
// SIGHUP (end the run), SIGWINCH (the screen must be fitted anew), each of
// which also ends a wait on wake_fd(); and makes sure the terminal comes
// back on every other way out: stopped (Ctrl-Z, taken again on resume),
// killed by a fatal or quit signal, or exit() from a library. Call once,
// before the terminal is opened.
void install();

// Whether Ctrl-C was pressed since the last call.
bool take_interrupt();
// The number of the SIGTERM or SIGHUP that asked the run to end; 0 when
// none has. Async-signal-safe.
int terminating_signal();
// Ends the process once the run is over and what it took is given back: of
// the SIGTERM or SIGHUP that asked the run to end, if one did (its default
// action restored, the signal let through and raised), so that a parent sees
// the process killed by it, as XScreenSaver expects of its hacks and a shell
// shows as 128 + its number; else, and should that signal not kill, with
// exit(status). The terminal is given back first, wherever it stands.
[[noreturn]] void end_process(int status);
// Whether the screen must be fitted and drawn anew (SIGWINCH, or a resume
// after a stop) since the last call.
bool take_redraw();
// Asks for that from a signal handler. Async-signal-safe.
void ask_redraw();

// Readable while a handled signal (or wake()) has not been taken: poll it,
// then drain_wakes().
int wake_fd();
void drain_wakes();
// Ends a wait on wake_fd() in progress, or the next one. Async-signal-safe.
void wake();

}  // namespace desktop::signals
