// What each target gives the console code that all targets share
// (console.cpp: write_line, exit_program and the break exit between them).
#pragma once

#include <stdint.h>

// Writes `text` at the cursor in the text attribute noted at start-up,
// moving the cursor; CR and LF move it as a terminal does.
void console_write(const char* text);

// Empties the keyboard buffer.
void console_flush_keyboard();

// The break flag: set by the target's Ctrl-Break handler (which may run at
// interrupt time and does nothing else), cleared by init_console and by the
// break exit. C linkage, so that an interrupt handler in assembly can name it.
extern "C" volatile uint8_t break_flag;

// Gives back every interrupt vector taken at start-up and ends the process
// with `code`. Never returns.
[[noreturn]] void console_end(uint8_t code);
