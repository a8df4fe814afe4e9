// The PC's screen in a window of the desktop, with the terminal the program
// was started from, if any, as its text screen.
#pragma once

#include "desktop/loop/settings.h"

namespace desktop {

// Runs the demo in a window and returns the process's exit status: the
// program's, or 128 + a terminating signal's number; 1 with a line on
// stderr when no display is named or no window can be opened.
int run_in_window(const Settings& settings);

}  // namespace desktop
