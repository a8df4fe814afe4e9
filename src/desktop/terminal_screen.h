// starfield with the terminal as the whole PC screen: the graphics mode
// drawn in the terminal's alternate screen, the text mode in its normal one.
#pragma once

#include "settings.h"

namespace desktop {

// Runs the demo in the controlling terminal and returns the process's exit
// status: the program's, or 128 + a terminating signal's number; 1 with a
// line on stderr when there is no controlling terminal or it cannot move its
// cursor (TERM=dumb), and then the terminal is left untouched. When the
// settings know of no more than 16 colours, the terminal is asked; a key
// typed while it answers ends the run after the first frame.
int run_in_terminal(const Settings& settings);

}  // namespace desktop
