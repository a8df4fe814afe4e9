// Runs the demo's frame on the emulated PC: WARM frames to fill the field,
// then MEASURED more. Instruction counters (callgrind) take the difference
// of two runs to get the cost of one steady-state frame.
// Usage: frame_steps WARM MEASURED
#include <cstdlib>

#include "machine.h"
#include "platform.h"
#include "program.h"
#include "star_field.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const long warm = std::atol(argv[1]), measured = std::atol(argv[2]);
    pc::machine().reset();
    pc::machine().set_mode(vga::MODE_320X200_256);
    set_random_state(0x12345678);
    seed_star_field();
    begin_animation();
    for (long i = 0; i < warm + measured; ++i) draw_frame();
    return pc::machine().video_memory[100 * 320 + 160] == 255;  // keep the work observable
}
