// The program's order for a machine that shows, paces or stops each frame
// itself (the emulated PC's run_demo, the page), written once: start-up,
// then frames until a key waits, then shut-down, as run_program keeps it on
// a PC. Freestanding, like the rest of the emulated PC; it stands above the
// demo, whose stages it calls.
#pragma once

#include "demo/program.h"
#include "platform/platform.h"

// Where one run of the program is. A new one is before its start-up; each
// run (a fresh one after the machine's reset) needs its own.
struct ProgramSteps {
    bool started = false;
};

// The program's next step. The first call starts it up, clears the window
// and draws frame 1; each later call draws the next frame, unless a key
// waits, and then shuts it down, which ends in the program's exit and does
// not return. So every return is one frame drawn, and between calls the
// machine shows the frame, paces itself and takes keys, where a PC's frame
// loop only looks for a key. Inline: the emulated PC's frame loop pays no
// call for it.
inline void step_frame(ProgramSteps& steps) {
    if (!steps.started) {
        steps.started = true;
        start_up();
        begin_animation();
    } else if (key_waiting()) {
        shut_down();
    }
    draw_frame();
}
