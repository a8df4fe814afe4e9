/*
 * The first call starts the program and draws; later calls test for a key first.
 */
#include "step_frame.h"

#include "platform.h"
#include "program.h"

void step_frame(ProgramSteps& steps) {
    if (!steps.started) {
        steps.started = true;
        start_up();
        begin_animation();
    } else if (key_waiting()) {
        shut_down();
    }
    draw_frame();
}
