// What SDL does not say about the X server it runs on.
#pragma once

#include <X11/Xlib.h>

namespace desktop {

// Whether a window manager runs on `display`'s screen to carry out the
// fullscreen state that SDL asks it for. Without one, SDL's fullscreen is a
// name only, and the window must take the display's size itself.
bool window_manager_does_fullscreen(::Display* display);

}  // namespace desktop
