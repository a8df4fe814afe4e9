// The one loop of the desktop program: it runs the demo's stages on the
// emulated PC, paces it, takes its keys and signals, counts its frames, and
// shows the machine through a screen (the window, the terminal, a
// screensaver's window), with the controlling terminal, where there is one,
// as the PC's text screen and a second keyboard. Portable: what the loop
// needs of the operating system comes through the Screen and the Console.
#pragma once

#include <cstdint>

#include "emulated_pc/host/machine.h"
#include "settings.h"

namespace desktop {

// While a screen is unseen, the shortest sleep between wake-ups: the frames
// due meanwhile then run one after the other when it wakes, as the
// scheduler (front_end/frame_scheduler.h) catches up on a lag of up to
// 0.1 s, so that the demo's time runs on as on the PC at a few wake-ups a
// second rather than one a frame. The screen's events and signals still end
// the sleep at once.
constexpr int UNSEEN_WAIT_MS = 60;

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
    // Sleeps until the screen's own input arrives, the console's does (a
    // handled signal; a byte typed in the terminal, only when
    // `watch_terminal`), or for timeout_ms.
    virtual void wait(int timeout_ms, bool watch_terminal) = 0;
    // The display's refresh rate in frames per second; 0 when unknown.
    virtual double display_hz() const { return 0; }
    // After the program has ended by itself (not by a signal), the terminal
    // given back: where a screen shows the text screen on its own.
    virtual void program_ended(const pc::Machine&) {}
    // True once the screen is no more (a screensaver's window destroyed, a
    // window's compositor gone): the run ends at the end of the frame, and
    // whoever runs it tells why, once, as the process ends with status 1.
    virtual bool gone() const { return false; }
};

// The world around the machine besides its screen: where the process has
// them, a controlling terminal (the PC's text output echoed, a second
// keyboard) and signals asking it to stop. The loop asks at each frame's
// end, on its one thread. These defaults are a process with neither, as a
// Windows program started from its desktop is; PosixConsole is the one with
// both.
class Console {
  public:
    virtual ~Console() = default;
    // The status a request from outside asked the run to end with (128 +
    // the signal, as a shell shows it); 0 while none has.
    virtual int stop_status() { return 0; }
    // Whether an interrupt (Ctrl-C), the PC's Ctrl-Break, came since the
    // last call.
    virtual bool take_interrupt() { return false; }
    // Whether a byte typed in the terminal waits; it is left unread.
    virtual bool typed_key_waiting() { return false; }
    // The PC's text output, a character at a time.
    virtual void write_text(char) {}
    // The program flushed its keyboard: bytes typed so far are dropped.
    virtual void discard_typed_keys() {}
    // At the end of a run: the terminal given back as it was found, what
    // was typed and not taken left for the shell.
    virtual void give_back() {}
};

// Runs the demo once on the one machine with `screen` as its screen, at
// settings.frames_per_second, showing frames no faster than the display
// refreshes. A byte typed in the console is a keystroke (left for the next
// program), an interrupt a Ctrl-Break; a stop request or the screen gone
// ends the run at the end of the frame. At the end the console is given
// back. Returns the process's exit status: the program's, the console's
// stop_status(), or 1 when the screen is gone().
int run_machine(Screen& screen, Console& console, const Settings& settings);

// How long a screensaver's run lasts before a fresh one starts: five minutes
// at the VGA's 70.086 Hz. A star respawned at the offsets (-50, -50) gets
// speed 0 from the demo's own arithmetic and stays where it is, so such
// stars pile up as a run goes on; a fresh run clears them. How fast they
// pile up, and why five minutes: docs/performance.md.
constexpr uint32_t SAVER_FRAMES_PER_RUN = 21'000;

// Runs the demo as a screensaver with `screen` as its screen, paced as
// run_machine() paces it, for as long as it is left running: a fresh run
// (the machine reset, so the window cleared and the seed read from the
// clock anew) every SAVER_FRAMES_PER_RUN frames. Keys have no effect: any
// the screen types are dropped at the frame's end, and the console's
// terminal is neither watched nor written. Ends at the end of a frame: with
// the console's stop_status() on a stop request (how a screensaver is told
// to stop), 128 + SIGINT on an interrupt, 1 when the screen is gone().
int run_saver(Screen& screen, Console& console, const Settings& settings);

}  // namespace desktop
