// The services the demo takes from the machine it runs on.
//
// Every target (the emulated PC on the host, real DOS, the page) implements
// each of these once; the build picks the implementation through its source list and
// include path, so the demo's own code never asks which machine it is on.
// Nothing here reports an error: each service either does its job or, as on
// the real PC, does whatever the hardware does.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "time_of_day.h"
#include "vga.h"

// The accessors of the 64 KiB mode-13h window. Each target's
// "video_window.h" defines them, inline so that the star pass stays cheap;
// these declarations are the one signature every definition is checked
// against. Offsets 0..63,999 are the visible 320 x 200 frame, row by row.
// What is stored shows at once: there is no second buffer. copy_to_window's
// run must not pass offset 65,535.
inline uint8_t window_read(uint16_t offset);
inline void window_write(uint16_t offset, uint8_t value);
inline void copy_to_window(uint16_t offset, const uint8_t* source, uint16_t count);
#include "video_window.h"

// Bytes of the visible 320 x 200 frame at the start of the window.
constexpr uint16_t VISIBLE_WINDOW_BYTES = vga::SCREEN_WIDTH * vga::SCREEN_HEIGHT;

// Called once by the program before anything else. Leaves the display in a
// text mode (switching to 80 x 25 colour text when it was in any other mode),
// notes that mode and the text attribute at the cursor for the end of the
// run, clears the break flag and hooks Ctrl-Break so that it only sets it.
void init_console();

// Video BIOS mode switch. Mode 13h shows the window at 320 x 200 in 256
// colours, with every byte of the window 0 and the adapter's default palette
// (entry 0 black).
void set_video_mode(uint8_t mode);

// Stores `value` at offsets 0..63,999 of the window; 64,000..65,535 keep
// what they hold.
void fill_window(uint8_t value);

// Programs one DAC entry: the index, then red, green and blue as 6-bit
// levels (0..63). Each call writes its index first, so calls need not be in
// index order.
void set_dac_color(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// Called by the frame loop once per frame. True when a keystroke waits in
// the BIOS keyboard buffer; the keystroke stays there for the next program.
bool key_waiting();

// Called once after the animation: back to the text mode noted by
// init_console, screen cleared and cursor top-left; a mode noted with more
// than 25 rows gets the 8 x 8 character set loaded again.
void restore_text_mode();

// Writes `text` (NUL-terminated) and CR LF at the cursor in the noted text
// attribute, straight to the screen rather than to standard output; then
// takes the break exit if Ctrl-Break was pressed.
void write_line(const char* text);

// Ends the process with `code`. Flushes console output, takes the break exit
// (status 255) if Ctrl-Break was pressed, and gives back every interrupt
// vector that init_console took over. Never returns.
[[noreturn]] void exit_program(uint8_t code);

// The machine's clock; read only by seed_random_from_clock.
TimeOfDay read_time_of_day();

// Called once per run, after the switch to mode 13h: seeds the one random
// sequence of the run from the time of day, as
// seconds << 24 | hundredths << 16 | hours << 8 | minutes.
void seed_random_from_clock();

// The next number of the run's sequence, uniform in 0..n-1 (n > 0): the
// 32-bit linear congruential generator x' = x * 134775813 + 1, scaled by n.
uint16_t random_below(uint16_t n);

// The generator's state, for tests and tools that replay a sequence.
uint32_t random_state();
void set_random_state(uint32_t state);
