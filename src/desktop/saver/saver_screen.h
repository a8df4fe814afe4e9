// The PC's screen in a window that a screensaver gives: the one place that
// draws into a window that is not its own.
#pragma once

#include "desktop/loop/settings.h"
#include "saver_target.h"

namespace desktop {

// Runs the demo as a screensaver in `target`'s window (run_saver()) and
// returns the process's exit status: 128 + the signal after SIGTERM or
// SIGHUP (for signals::end_process() to die of); 1 with one
// line on stderr when the display cannot be opened, the window cannot be
// drawn into, or it goes away while drawn. Opens no window of its own and
// touches no terminal.
int run_as_saver(const Settings& settings, const SaverTarget& target);

}  // namespace desktop
