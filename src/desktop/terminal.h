// The terminal the program was started from, used as the PC's text screen
// and as a second keyboard. Never standard output: redirecting that captures
// nothing, as on DOS.
#pragma once

#include <csignal>

namespace desktop {

// Signals that end or interrupt the run, noted by the handlers and acted on
// by the frame loop at the end of a frame.
struct PendingSignals {
    volatile std::sig_atomic_t interrupt = 0;  // SIGINT: Ctrl-C, a Ctrl-Break
    volatile std::sig_atomic_t terminate = 0;  // SIGTERM or SIGHUP: its number
};
extern PendingSignals pending_signals;

// Installs the handlers for SIGINT, SIGTERM and SIGHUP, and makes sure the
// terminal's settings come back when the process stops (Ctrl-Z) or dies of
// a fatal signal.
void install_signal_handlers();

class Terminal {
  public:
    // Opens the controlling terminal; false when there is none, and then
    // every other call does nothing.
    bool open();
    bool is_open() const { return fd_ >= 0; }

    // Echo and line buffering off, so that a typed byte is seen at once and
    // not shown; Ctrl-C still raises SIGINT. Bytes typed stay unread. Output
    // goes out as written: no newline translation.
    void enter_run_mode();
    // The settings found at open(). Safe to call more than once.
    void restore();

    // Waits up to timeout_ms (0: just looks) for a typed byte, without
    // reading it. Returns early on a signal.
    bool input_waiting(int timeout_ms) const;
    // Discards typed bytes not yet read.
    void discard_input() const;
    void write(const char* text, unsigned long length) const;

  private:
    int fd_ = -1;
};

}  // namespace desktop
