// The X server as the window and the screensaver both meet it: what SDL
// does not say about it, and its end.
#pragma once

#include <X11/Xlib.h>

namespace desktop {

// Whether a window manager runs on `display`'s screen to carry out the
// fullscreen state that SDL asks it for. Without one, SDL's fullscreen is a
// name only, and the window must take the display's size itself.
bool window_manager_does_fullscreen(::Display* display);

// Called by each X screen once its connection is open: from then on a lost
// X server (killed, or the session ended) is told in one line of ours
// instead of Xlib's two, and Xlib then ends the process with status 1
// through exit(), so that what atexit restores (the terminal) is restored.
void report_a_lost_server_in_one_line();

// Called by the window once it is made: from then on an X error about
// `window` that says it is no more (destroyed by another client, as by
// `xdotool windowclose`, rather than closed by its button) is told in one
// line of ours instead of Xlib's report of the failed request, and the
// process ends with status 1 through exit(), as Xlib's own handler ends it,
// so that what atexit restores (the terminal) is restored. Other errors go
// on to the handler set before (SDL's, then Xlib's).
void report_a_destroyed_window_in_one_line(unsigned long window);

// Asks the X server to tell, on top of what this client already selects on
// `window`, whether other windows cover it (VisibilityNotify); false when
// there is no such window.
bool select_visibility(::Display* display, unsigned long window);

// Whether `event` tells how much of `window` is seen; if so, whether none
// of it is (wholly covered, or under an unmapped window) in `obscured`.
bool visibility_told(const XEvent& event, unsigned long window, bool& obscured);

// Whether Xlib holds events it has already read from the connection, which
// a wait on the connection would not see.
bool events_queued(::Display* display);

// The connection's file descriptor, to wait on with poll().
int connection_fd(::Display* display);

}  // namespace desktop
