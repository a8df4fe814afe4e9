// The one loop of the desktop program: it runs the demo's stages on the
// emulated PC, paces it, takes its keys and signals, counts its frames, and
// shows the machine through a screen (the window, the terminal, a
// screensaver's window), with the controlling terminal, where there is one,
// as the PC's text screen and a second keyboard.
#pragma once

#include "machine.h"
#include "settings.h"

namespace desktop {

// Where the PC's screen is shown. The loop calls each of these between
// frames or from the machine's mode switches, on its one thread.
class Screen {
  public:
    virtual ~Screen() = default;
    // After every mode switch: a text mode (screen cleared, cursor home) or
    // mode 13h (window cleared).
    virtual void mode_set(const pc::Machine& m) = 0;
    // Brings what the screen shows to the frame as it stands.
    virtual void show(const pc::Machine& m) = 0;
    // Types into the machine what the screen's own input holds (keys, a
    // Ctrl-Break, the close button). True when the picture must be shown
    // again at once (resized, uncovered).
    virtual bool take_input(pc::Machine& m) = 0;
    // Sleeps until the screen's own input arrives, a handled signal does
    // (signals::wake_fd()), a byte is typed in the terminal (only when
    // `watch_terminal`), or for timeout_ms.
    virtual void wait(int timeout_ms, bool watch_terminal);
    // The display's refresh rate in frames per second; 0 when unknown.
    virtual double display_hz() const { return 0; }
    // After the program has ended by itself (not by a signal), the terminal
    // given back: where a screen shows the text screen on its own.
    virtual void program_ended(const pc::Machine&) {}
};

// Runs the demo once on the one machine with `screen` as its screen, at
// settings.frames_per_second, showing frames no faster than the display
// refreshes. A byte typed in the terminal is a keystroke (left for the next
// program), Ctrl-C a Ctrl-Break; SIGTERM and SIGHUP end the run at the end
// of the frame. At the end the terminal, if it was opened and put in run
// mode, is given back as it was found. Returns the process's exit status:
// the program's, or 128 + the number of the signal that ended the run.
// Needs signals::install() first, and the terminal opened and in run mode
// where there is one.
int run_machine(Screen& screen, const Settings& settings);

}  // namespace desktop
