// The terminal as the whole PC screen: the graphics mode drawn in the
// terminal's alternate screen, the text mode in its normal one.
#pragma once

#include "desktop/loop/settings.h"

namespace desktop {

// Runs the demo in the controlling terminal and returns the process's exit
// status: the program's, or 128 + a terminating signal's number; 1 with a
// line on stderr when there is no controlling terminal or it cannot move
// its cursor; 2 for a setting the terminal cannot honour.
int run_in_terminal(const Settings& settings);

}  // namespace desktop
