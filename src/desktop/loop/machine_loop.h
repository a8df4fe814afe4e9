// The one loop of the desktop program: it runs the demo's stages on the
// emulated PC, paces it, takes its keys and signals, counts its frames, and
// shows the machine through a screen (the window, the terminal, a
// screensaver's window), with the controlling terminal, where there is one,
// as the PC's text screen and a second keyboard.
#pragma once

#include "platform/host/machine.h"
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
    // True once the screen is no more (a screensaver's window destroyed):
    // the run ends at the end of the frame.
    virtual bool gone() const { return false; }
};

// Runs the demo once on the one machine with `screen` as its screen, at
// settings.frames_per_second, showing frames no faster than the display
// refreshes. A byte typed in the terminal is a keystroke (left for the next
// program), Ctrl-C a Ctrl-Break; SIGTERM and SIGHUP end the run at the end
// of the frame. At the end the terminal, if it was opened and put in run
// mode, is given back as it was found. Returns the process's exit status:
// the program's, or 128 + the number of the signal that ended the run (the
// status a shell shows; signals::end_process() then ends the process by
// that signal). Needs signals::install() first, and the terminal opened and
// in run mode where there is one.
int run_machine(Screen& screen, const Settings& settings);

// How long a screensaver's run lasts before a fresh one starts. A star
// respawned at the offsets (-50, -50) gets speed 0 from the demo's own
// arithmetic and stays where it is; such stars pile up as the run goes on.
// Measured from one clock: 10 of 216 lit pixels are still after 20,000
// frames, 33 of 158 after an hour, 40 of 44 after eight hours. Early on that
// is about one more every 2,000 frames, a few scattered among the two
// hundred that stream out, which the eye does not catch; by the hour they
// are a fifth of the field and show. Five minutes (21,000 frames at the
// VGA's 70.086 Hz) stays in the early part and restarts seldom enough that
// the field, filling again from the middle, is the demo's own opening rather
// than a flicker.
constexpr uint32_t SAVER_FRAMES_PER_RUN = 21'000;

// Runs the demo as a screensaver with `screen` as its screen, paced as
// run_machine() paces it, for as long as it is left running: a fresh run
// (the machine reset, so the window cleared and the seed read from the
// clock anew) every SAVER_FRAMES_PER_RUN frames. Keys have no effect: any
// the screen types are dropped at the frame's end, and the terminal is
// neither watched nor written. Ends at the end of a frame: with status
// 128 + the signal on SIGTERM or SIGHUP (how a screensaver is told to stop,
// after which signals::end_process() dies of it, as a saver expects of its
// hacks), 128 + SIGINT on Ctrl-C, 1 when the screen is gone(). Needs
// signals::install() first.
int run_saver(Screen& screen, const Settings& settings);

}  // namespace desktop
