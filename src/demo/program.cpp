/*
 * Runs the demo's stages in sequence, from set-up through the frame loop to process exit.
 */
#include "program.h"

#include "logo.h"
#include "palette.h"
#include "platform/platform.h"
#include "platform/vga.h"
#include "star_field.h"
#include "star_motion.h"

void start_up() {
    init_console();
    set_video_mode(vga::MODE_320X200_256);
    // Must come before seed_star_field(), whose random draws would otherwise not depend on this
    // seed.
    seed_random_from_clock();
    seed_star_field();
    load_palette();
}

void begin_animation() { fill_window(0); }

void draw_frame() {
    move_stars();
    draw_logo();
}

void run_animation() {
    begin_animation();
    do {
        draw_frame();
    } while (!key_waiting());
}

void shut_down() {
    restore_text_mode();
    write_line(CREDIT_LINE);
    exit_program(0);
}

void run_program() {
    start_up();
    run_animation();
    shut_down();
}
