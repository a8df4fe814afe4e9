#include "x11_server.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace desktop {

// Whether a window manager runs on `display`'s screen to carry out the
// fullscreen state that SDL asks it for: one owns the screen's WM_Sn
// selection (which, unlike the root window's properties, goes with it) and
// lists _NET_WM_STATE_FULLSCREEN among what it supports.
bool window_manager_does_fullscreen(::Display* display) {
    const int screen = XDefaultScreen(display);
    const std::string selection = "WM_S" + std::to_string(screen);
    if (XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) == None)
        return false;
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    constexpr long MAX_ATOMS = 4096;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, XRootWindow(display, screen), supported, 0, MAX_ATOMS, False,
                           XA_ATOM, &type, &format, &count, &left, &data) == Success &&
        data != nullptr && type == XA_ATOM && format == 32) {
        // Xlib hands 32-bit items over as longs, here Atoms.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        found = std::find(atoms, atoms + count, fullscreen) != atoms + count;
    }
    if (data != nullptr) XFree(data);
    return found;
}

namespace {

int report_lost_server(::Display*) {
    std::fprintf(stderr, "starfield: the connection to the X server was lost\n");
    std::fflush(stderr);
    return 0;
}

// The window whose end is told, and the handler that had the other errors.
unsigned long watched_window = 0;
XErrorHandler earlier_handler = nullptr;

// Xlib reports errors after the request that caused them, in whatever call
// reads the reply; the handler may make no requests of its own.
int report_destroyed_window(::Display* display, XErrorEvent* error) {
    const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (gone && error->resourceid == watched_window) {
        std::fprintf(stderr, "starfield: the window went away\n");
        std::fflush(stderr);
        std::exit(1);
    }
    return earlier_handler != nullptr ? earlier_handler(display, error) : 0;
}

}  // namespace

bool select_visibility(::Display* display, unsigned long window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    XSelectInput(display, window, attributes.your_event_mask | VisibilityChangeMask);
    return true;
}

bool visibility_told(const XEvent& event, unsigned long window, bool& obscured) {
    if (event.type != VisibilityNotify || event.xvisibility.window != window) return false;
    obscured = event.xvisibility.state == VisibilityFullyObscured;
    return true;
}

bool events_queued(::Display* display) { return XEventsQueued(display, QueuedAlready) > 0; }

void report_a_lost_server_in_one_line() { XSetIOErrorHandler(report_lost_server); }

void report_a_destroyed_window_in_one_line(unsigned long window) {
    watched_window = window;
    const XErrorHandler earlier = XSetErrorHandler(report_destroyed_window);
    if (earlier != report_destroyed_window) earlier_handler = earlier;
}

int connection_fd(::Display* display) { return ConnectionNumber(display); }

}  // namespace desktop
