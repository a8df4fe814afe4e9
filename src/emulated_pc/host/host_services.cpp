// What the host's emulated PC answers for itself among the platform
// services (the rest are pc_services.cpp's): which machine the services act
// on, how the program's exit leaves, and the clock.
#include "emulated_pc/host/machine.h"
#include "platform/platform.h"

namespace emulated_pc {

Pc& the_pc() { return pc::the_machine; }

void end_program(uint8_t code) { pc::the_machine.terminate(code); }

}  // namespace emulated_pc

TimeOfDay read_time_of_day() { return pc::the_machine.time_of_day(); }
