// starfield.scr's screens: the saver on every monitor (/s), in the Display
// Settings' preview (/p), and its settings dialog (/c).
#pragma once

#include "desktop/loop/settings.h"
#include "saver_arguments.h"

namespace desktop {

// Carries out `request` and returns the process's exit status: 0 when the
// saver is ended as a saver is (a key, a click, the mouse moved; the
// preview's window gone; the dialog closed); 2 with one line (tell_user)
// when the handle given is not a window's; 1 with one line when no window
// can be made.
int run_windows_saver(const Settings& settings, const SaverRequest& request);

}  // namespace desktop
