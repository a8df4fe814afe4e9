// The emulated PC that the demo runs on outside DOS: a VGA adapter (window,
// DAC, text screen), the BIOS keyboard buffer, the Ctrl-Break vector, the
// clock and the process's end. Plain state: tests set it up and inspect it,
// front ends present it. There is one machine, as there is one PC.
//
// How a run ends: run_demo() steps the program (step_frame.h) and stops
// between frames when asked, by returning. Only the program's own exit,
// which cannot return on a PC, leaves the shut-down by longjmp; so the code
// that the shut-down reaches (the demo's, and the on_text_output,
// on_mode_set and on_keyboard_flush hooks) keeps no object with a
// destructor.
#pragma once

#include <array>
#include <csetjmp>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "text_buffer.h"
#include "time_of_day.h"
#include "vga.h"

namespace pc {

constexpr int TEXT_ROWS_8X8 = vga::TEXT_ROWS_8X8;
constexpr int MAX_TEXT_COLUMNS = vga::TEXT_COLUMNS;
constexpr uint8_t DEFAULT_TEXT_ATTRIBUTE = vga::DEFAULT_TEXT_ATTRIBUTE;

constexpr size_t KEYBOARD_BUFFER_CAPACITY = vga::KEYBOARD_BUFFER_CAPACITY;
constexpr uint16_t CTRL_BREAK_KEYSTROKE = vga::CTRL_BREAK_KEYSTROKE;
constexpr uint16_t ENTER_KEYSTROKE = vga::ENTER_KEYSTROKE;

using Cell = text_buffer::Cell;

struct DacColor {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const DacColor&) const = default;
};

constexpr unsigned VIDEO_MEMORY_BYTES = vga::WINDOW_BYTES;

// One DAC entry as it reached the adapter: index, then three levels.
struct DacWrite {
    uint8_t index = 0;
    DacColor color;
    bool operator==(const DacWrite&) const = default;
};

using DacPalette = std::array<DacColor, vga::DAC_ENTRIES>;
using InterruptHandler = void (*)();

// The VGA BIOS's palette after a switch to mode 13h.
DacPalette default_vga_palette();

struct Machine {
    // Display: the mode-13h window, read and written in place by the demo
    // through video_window.h.
    uint8_t video_memory[VIDEO_MEMORY_BYTES]{};
    uint8_t mode = vga::MODE_TEXT_80X25;
    int text_rows = vga::TEXT_ROWS;
    Cell text[TEXT_ROWS_8X8][MAX_TEXT_COLUMNS];
    int cursor_row = 0;
    int cursor_column = 0;
    DacPalette dac = default_vga_palette();
    // Every entry completed through the ports, for tests that ask for it by
    // setting log_dac_writes (reset() clears both).
    bool log_dac_writes = false;
    std::vector<DacWrite> dac_writes;

    // Keyboard: (scan code << 8 | character) words, oldest first.
    std::deque<uint16_t> keyboard;

    // Interrupt 1Bh; null is the BIOS's own, which does nothing.
    InterruptHandler ctrl_break_vector = nullptr;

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

    // Video BIOS.
    void set_mode(uint8_t mode_number);
    void load_8x8_font();
    int text_columns() const;
    Cell cell_at_cursor() const;
    // Writes `character` at the cursor in `attribute` and moves the cursor as
    // a terminal does: CR to column 0, LF down, scrolling at the bottom.
    void write_text(char character, uint8_t attribute);
    // Characters of one text row, trailing blanks removed.
    std::string text_row(int row) const;

    // I/O ports; only the DAC's write side is wired.
    void port_out(uint16_t port, uint8_t value);

    // Keyboard BIOS. A keystroke into a full buffer is lost, as on a PC.
    bool press_key(uint16_t keystroke);
    // As the keyboard BIOS handles Ctrl-Break: empty the buffer, call
    // interrupt 1Bh, store a zero keystroke. The one way a front end raises
    // it (the desktop for Ctrl-C in the terminal and Ctrl+Pause in the window,
    // the capture tool for --break). From there the program's 1Bh handler
    // (host_services.cpp) sets the break flag, and the console (console.cpp) takes
    // the break exit at its next line or at the exit.
    void press_ctrl_break();
    bool key_available() const { return !keyboard.empty(); }
    void flush_keyboard();

    TimeOfDay time_of_day() const;

  private:
    void clear_text(int from_row, int to_row, uint8_t attribute);
    uint8_t dac_index_ = 0;
    int dac_component_ = 0;
    DacColor dac_latch_;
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
