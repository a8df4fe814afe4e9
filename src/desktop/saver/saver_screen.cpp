// Xlib straight into the saver's window rather than SDL: the window belongs
// to the saver, which maps, sizes, raises and destroys it and takes its keys
// and the mouse; we only ask for its size, its exposures, whether it is seen
// and its end, and put the picture's changed rectangles into it, through
// shared memory where the X server offers it.
#include "saver_screen.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "desktop/loop/machine_loop.h"
#include "desktop/loop/posix_console.h"
#include "desktop/tty/signals.h"
#include "desktop/tty/terminal_keyboard.h"
#include "desktop/x11/x11_picture.h"
#include "desktop/x11/x11_server.h"
#include "front_end/picture_scaler.h"
#include "front_end/rgb.h"

namespace desktop {

namespace {

// Set by the error handler when a request on the window finds it gone.
// Xlib reports errors asynchronously, after the request that caused them.
bool window_vanished = false;

int note_x_error(::Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) window_vanished = true;
    return 0;
}

// While the window is unseen, the shortest sleep between wake-ups: the
// frames due meanwhile then run one after the other when it wakes, as the
// loop catches up on a lag of up to 0.1 s (FrameScheduler), so that the
// demo's time runs on as on the PC at a few wake-ups a second rather than
// one a frame. The window's events and signals still end the sleep at once.
constexpr int UNSEEN_WAIT_MS = 60;

class SaverScreen final : public Screen {
  public:
    explicit SaverScreen(::Display* display) : display_(display) {}

    // Takes `window` to draw into; on failure, the reason in `error`, the
    // window named there as `name`.
    bool open(Window window, const std::string& name, std::string& error);

    // A new run's mode 13h clears the window: all of it is drawn anew.
    void mode_set(const pc::Machine&) override { scaler_.forget_shown(); }
    // Nothing while the window is unmapped or wholly covered: the next
    // frame seen is drawn whole.
    void show(const pc::Machine& m) override;
    bool take_input(pc::Machine& m) override;
    // Until the window's events come, a signal, or timeout_ms, at least
    // UNSEEN_WAIT_MS while the window is unseen; but after a put, whose
    // completion comes just after it, for timeout_ms or a signal only: the
    // window's events are read with the next frame.
    void wait(int timeout_ms, bool watch_terminal) override;
    bool gone() const override { return window_vanished; }

  private:
    // Makes the picture the window's size; false when it cannot be.
    bool resize(int width, int height);
    bool seen() const { return mapped_ && !obscured_; }

    ::Display* display_;
    Window window_ = 0;
    std::unique_ptr<X11Picture> picture_;
    bool drawable_ = false;  // whether picture_ has pixels to draw into
    int width_ = 0, height_ = 0;
    // Whether the window is mapped, and whether other windows (or an
    // unmapped ancestor) hide all of it.
    bool mapped_ = true, obscured_ = false;
    // Whether the connection may hold what Xlib has not read.
    bool connection_readable_ = true;
    front_end::PictureScaler scaler_;
};

bool SaverScreen::open(Window window, const std::string& name, std::string& error) {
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
    if (!resize(attributes.width, attributes.height)) {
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

bool SaverScreen::resize(int width, int height) {
    width_ = width;
    height_ = height;
    scaler_.resize(std::max(width, 1), std::max(height, 1), false);
    drawable_ = picture_->resize(width, height);
    return drawable_;
}

void SaverScreen::show(const pc::Machine& m) {
    if (window_vanished || !drawable_) return;
    if (!seen()) {
        scaler_.forget_shown();
        return;
    }
    picture_->ready_to_draw();
    const std::array<uint32_t, 256> palette = pc::dac_palette_to_argb(m.dac);
    picture_->put(
        scaler_.draw(m.video_memory, palette.data(), picture_->pixels(), picture_->pitch()));
}

bool SaverScreen::take_input(pc::Machine&) {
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
                    resize(event.xconfigure.width, event.xconfigure.height);
                    redraw = true;
                }
                break;
            case Expose:
                scaler_.forget_shown();
                redraw = true;
                break;
            // Seen again: show() drew nothing meanwhile, and the next frame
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

void SaverScreen::wait(int timeout_ms, bool) {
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

}  // namespace

int run_as_saver(const Settings& settings, const SaverTarget& target) {
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "starfield: cannot open the display to draw the screensaver in\n");
        return 1;
    }
    XSetErrorHandler(note_x_error);
    report_a_lost_server_in_one_line();
    int status = 1;
    {
        SaverScreen screen(display);
        std::string error;
        const Window window = target.root ? DefaultRootWindow(display) : target.id;
        // As it was given: the id the user or the saver wrote.
        const std::string name = target.root ? "the root window" : target.given;
        if (screen.open(window, name, error)) {
            signals::install();
            PosixConsole console;
            status = run_saver(screen, console, settings);
            if (screen.gone())
                std::fprintf(stderr, "starfield: the screensaver's window went away\n");
        } else {
            std::fprintf(stderr, "starfield: cannot draw into the screensaver's window: %s\n",
                         error.c_str());
        }
    }
    XCloseDisplay(display);
    return status;
}

}  // namespace desktop
