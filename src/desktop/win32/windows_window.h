// starfield.exe's screen: the PC's screen in a window of its own on the
// Windows desktop, which also shows the text screen at the end, as there is
// no terminal.
#pragma once

#include "desktop/loop/settings.h"

namespace desktop {

// Runs the demo in a window titled "starfield" and returns the process's
// exit status: the program's (0, or 255 after Ctrl+Break); 1 with a line
// (tell_user) when the window cannot be made.
int run_in_windows_window(const Settings& settings);

}  // namespace desktop
