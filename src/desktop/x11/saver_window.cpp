#include "saver_window.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "desktop/loop/machine_loop.h"
#include "desktop/tty/terminal_keyboard.h"
#include "x11_server.h"

namespace desktop {

namespace {

// Set by the error handler when a request on the window finds it gone.
// Xlib reports errors asynchronously, after the request that caused them.
bool window_vanished = false;

int note_x_error(::Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) window_vanished = true;
    return 0;
}

}  // namespace

X11SaverWindow::~X11SaverWindow() {
    picture_.reset();
    if (display_ != nullptr) XCloseDisplay(display_);
}

bool X11SaverWindow::connect() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return false;
    XSetErrorHandler(note_x_error);
    report_a_lost_server_in_one_line();
    return true;
}

bool X11SaverWindow::vanished() const { return window_vanished; }

bool X11SaverWindow::take(bool root, unsigned long id, const std::string& name,
                          std::string& error) {
    const ::Window window = root ? DefaultRootWindow(display_) : id;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes) || window_vanished) {
        error = "there is no window " + name;
        return false;
    }
    if (!X11Picture::takes_scaler_pixels(attributes)) {
        error = "the window's visual is not 24-bit TrueColor";
        return false;
    }
    window_ = window;
    mapped_ = attributes.map_state != IsUnmapped;
    // Mapped under an unmapped ancestor: a VisibilityNotify comes when it
    // can be seen.
    obscured_ = attributes.map_state == IsUnviewable;
    // Only what tells the size, the end, whether it is seen and a need to
    // draw again: keys and the mouse stay the saver's.
    XSelectInput(display_, window_, StructureNotifyMask | ExposureMask | VisibilityChangeMask);
    picture_ = std::make_unique<X11Picture>(display_, window_, attributes);
    width_ = attributes.width;
    height_ = attributes.height;
    picture_->set_size({width_, height_});
    if (!picture_->resize(width_, height_)) {
        error = "the display keeps no 32-bit pixels for the window's visual";
        return false;
    }
    XSync(display_, False);
    if (window_vanished) {
        error = "the window went away";
        return false;
    }
    return true;
}

bool X11SaverWindow::read_events() {
    bool redraw = false;
    // The connection is read only when the wait found it readable (or
    // before the first wait): reading it when nothing came is a system call
    // a wake-up for nothing. Xlib's queue also holds what arrived with
    // replies.
    if (connection_readable_) XEventsQueued(display_, QueuedAfterReading);
    connection_readable_ = false;
    while (XEventsQueued(display_, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        switch (event.type) {
            case ConfigureNotify:
                if (event.xconfigure.width != width_ || event.xconfigure.height != height_) {
                    width_ = event.xconfigure.width;
                    height_ = event.xconfigure.height;
                    picture_->set_size({width_, height_});
                    redraw = true;
                }
                break;
            case Expose:
                redraw = true;
                break;
            // Seen again: nothing was drawn meanwhile, and the next frame
            // is drawn whole at once.
            case MapNotify:
            case UnmapNotify:
                if (event.xany.window != window_) break;
                mapped_ = event.type == MapNotify;
                redraw = redraw || seen();
                break;
            case VisibilityNotify: {
                const bool was_seen = seen();
                obscured_ = event.xvisibility.state == VisibilityFullyObscured;
                redraw = redraw || (!was_seen && seen());
                break;
            }
            case DestroyNotify:
                if (event.xdestroywindow.window == window_) window_vanished = true;
                break;
            default:
                break;
        }
    }
    return redraw;
}

void X11SaverWindow::wait(int timeout_ms) {
    // Nothing to flush: every request is sent where it is made (a flush
    // also reads the connection, a system call or more a frame for nothing).
    if (XEventsQueued(display_, QueuedAlready) > 0) return;
    if (picture_->completion_due()) {
        // One wake-up a frame: the connection is not watched, so that the
        // put's completion, which comes just after it, wakes nobody. What
        // came meanwhile (an exposure, a resize, the window's end) is read
        // at the next frame, at most a frame's time later.
        terminal::keyboard::wait(false, timeout_ms);
        connection_readable_ = true;
        return;
    }
    if (!seen()) timeout_ms = std::max(timeout_ms, UNSEEN_WAIT_MS);
    connection_readable_ =
        terminal::keyboard::wait(false, timeout_ms, ConnectionNumber(display_)) ==
        terminal::keyboard::Wakeup::other;
}

}  // namespace desktop
