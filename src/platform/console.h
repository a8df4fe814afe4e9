// What each target gives the console code that all targets share
// (console.cpp: init_console and restore_text_mode, which decide what is
// noted and restored, and write_line, exit_program and the break exit).
#pragma once

#include <stdint.h>

// The text attribute that init_console noted, which console_write writes in.
extern uint8_t console_attribute;

// Writes `text` at the cursor in console_attribute, moving the cursor; CR
// and LF move it as a terminal does.
void console_write(const char* text);

// The console's start-up services. Each target's "console_services.h"
// defines the inline ones, inline so that the console's start-up stays as
// small as one target's own code would be; these declarations are the one
// signature that every target's definition is checked against.

// The display's mode number now, without the keep-contents bit.
inline uint8_t console_video_mode();
// Whether the text screen has more than 25 rows (8 x 8 set loaded).
inline bool console_more_than_25_rows();
// The attribute of the character at the cursor.
inline uint8_t console_attribute_at_cursor();
// Loads the 8 x 8 character set into a text mode.
inline void console_load_8x8_font();
// Points Ctrl-Break (interrupt 1Bh, and whatever else would end the program
// on it) at the target's handler, which only sets break_flag, noting what
// console_end gives back.
void console_hook_ctrl_break();

// Empties the keyboard buffer.
void console_flush_keyboard();

// The break flag: set by the target's Ctrl-Break handler (which may run at
// interrupt time and does nothing else), cleared by init_console and by the
// break exit. C linkage, so that an interrupt handler in assembly can name it.
extern "C" volatile uint8_t break_flag;

// Gives back every interrupt vector taken at start-up and ends the process
// with `code`. Never returns.
[[noreturn]] void console_end(uint8_t code);
