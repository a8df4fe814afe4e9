// The program's spine: start-up, the frame loop and shut-down, in a fixed
// order. A real PC runs run_program; machines that show, pace or stop each
// frame themselves (the emulated PC, the page) step the stages through
// step_frame (src/emulated_pc/step_frame.h), which keeps the same order:
// start_up, begin_animation, then draw_frame and key_waiting() per frame
// until a key waits, then shut_down.
#pragma once

constexpr char CREDIT_LINE[] = "Coded by Orvalix";

// Console ready, mode 13h, random sequence seeded, stars seeded, palette
// loaded. Draws nothing but the black of the mode switch.
void start_up();

// Clears the whole visible window once, before the first frame.
void begin_animation();

// One frame: every star stepped, then the logo drawn over them.
void draw_frame();

// begin_animation, then frames until a key waits (tested after each frame,
// so at least one is drawn). The key is left in the buffer.
void run_animation();

// Text mode back, credit line written, process ended with status 0 (or 255
// after Ctrl-Break).
[[noreturn]] void shut_down();

// The whole program, start to exit.
[[noreturn]] void run_program();
