// Runs the demo's frame on the emulated PC: the benchmarks' warm-up to fill
// the field, then MEASURED more frames. Instruction counters (callgrind)
// take the difference of two runs to get the cost of one steady-state frame.
// Usage: frame_steps MEASURED
#include <cstdlib>

#include "steady_field.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const long measured = std::atol(argv[1]);
    start_steady_field();
    for (long i = 0; i < measured; ++i) draw_frame();
    return pc::machine().video_memory[100 * 320 + 160] == 255;  // keep the work observable
}
