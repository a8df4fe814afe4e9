// The emulated PC as a hosted process runs it (the desktop, the capture
// tool, the Windows programs, the tests): the freestanding machine
// (emulated_pc.h) with what a host adds on top — hooks that may capture, a
// log of the DAC's writes, a clock that reads the host's time or a fixed
// one, the frame count, and the program's exit as a return from run_demo.
//
// How a run ends: run_demo() steps the program (step_frame.h) and stops
// between frames when asked, by returning. Only the program's own exit,
// which cannot return on a PC, leaves the shut-down by longjmp; so the code
// that the shut-down reaches (the demo's, and the on_text_output,
// on_mode_set and on_keyboard_flush hooks) keeps no object with a
// destructor.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulated_pc/emulated_pc.h"
#include "platform/time_of_day.h"

namespace pc {

constexpr int TEXT_ROWS_8X8 = vga::TEXT_ROWS_8X8;
constexpr int MAX_TEXT_COLUMNS = vga::TEXT_COLUMNS;
constexpr uint8_t DEFAULT_TEXT_ATTRIBUTE = vga::DEFAULT_TEXT_ATTRIBUTE;

constexpr size_t KEYBOARD_BUFFER_CAPACITY = vga::KEYBOARD_BUFFER_CAPACITY;
constexpr uint16_t CTRL_BREAK_KEYSTROKE = vga::CTRL_BREAK_KEYSTROKE;
constexpr uint16_t ENTER_KEYSTROKE = vga::ENTER_KEYSTROKE;
constexpr unsigned VIDEO_MEMORY_BYTES = vga::WINDOW_BYTES;

using Cell = text_buffer::Cell;
using emulated_pc::DacColor;
using emulated_pc::DacPalette;
using emulated_pc::DacWrite;
using emulated_pc::default_vga_palette;
using emulated_pc::InterruptHandler;

struct Machine : emulated_pc::Pc {
    Machine();

    // Every entry completed through the ports, for tests that ask for it by
    // setting log_dac_writes (reset() clears both).
    bool log_dac_writes = false;
    std::vector<DacWrite> dac_writes;

    // The time of day the clock reads; unset reads the host's local time.
    std::optional<TimeOfDay> fixed_clock;

    // Frames drawn so far by run_demo().
    uint32_t frames_drawn = 0;
    // Called for every character written to the text screen (CR and LF too).
    std::function<void(char)> on_text_output;
    // Called after every mode switch, with `mode` the new mode (a text mode:
    // screen cleared unless kept, cursor home; mode 13h: window cleared).
    std::function<void(const Machine&)> on_mode_set;
    // Called whenever the keyboard buffer is emptied.
    std::function<void()> on_keyboard_flush;

    // Set when the program has ended through exit_program.
    std::optional<uint8_t> exit_code;

    // Back to power-on: 80 x 25 text, blank screen, window all 0, cursor
    // home, empty buffer, default palette, real clock, no hooks, no log.
    void reset();

    // Runs `stage` until it returns (nothing) or the program exits in it
    // (the exit status). Tests and front ends keep running after it: the
    // program's exit only ends this call.
    std::optional<uint8_t> run_to_exit(const std::function<void()>& stage);
    // The program's end (DOS service 4Ch). Only while run_to_exit() is
    // active.
    [[noreturn]] void terminate(uint8_t code);

    // Characters of one text row, trailing blanks removed.
    std::string text_row(int row) const;

    TimeOfDay time_of_day() const;

  private:
    std::jmp_buf* exit_target_ = nullptr;
};

// What a front end does at the end of each frame, after the frame is drawn
// and before the program looks for a key: show it, pace the machine, type
// keys. False stops the run there.
using FrameEnd = std::function<bool(Machine&)>;

// Runs the demo on `m` in the program's own order (step_frame): start-up,
// frames until a key waits (frame_end after each), shut-down. Returns the program's exit
// status, or nothing when frame_end stopped the run.
std::optional<uint8_t> run_demo(Machine& m, const FrameEnd& frame_end);

// The machine that the host's platform services act on. A plain global
// rather than a function's static, so that the window accessors compile to
// a fixed address.
extern Machine the_machine;
inline Machine& machine() { return the_machine; }

}  // namespace pc
