/*
 * Defines the one Pc that the_pc() and the window accessors share.
 */
#include "emulated_pc/plain/video_window.h"

namespace emulated_pc {

Pc machine;

Pc& the_pc() { return machine; }

}  // namespace emulated_pc
