// Xlib straight into the saver's window rather than SDL: the window belongs
// to the saver, which maps, sizes, raises and destroys it and takes its keys
// and the mouse; we only ask for its size, its exposures and its end, and
// put the picture's changed rectangles into it.
#include "saver_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/loop/machine_loop.h"
#include "desktop/loop/posix_console.h"
#include "desktop/tty/signals.h"
#include "desktop/tty/terminal_keyboard.h"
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

// The only layout this screen writes: 32 bits a pixel, 8 bits each of red,
// green and blue, as every desktop's TrueColor visual of depth 24 or 32.
constexpr unsigned long RED_MASK = 0xFF0000, GREEN_MASK = 0x00FF00, BLUE_MASK = 0x0000FF;

class SaverScreen final : public Screen {
  public:
    explicit SaverScreen(::Display* display) : display_(display) {}
    ~SaverScreen() override {
        if (image_) {
            image_->data = nullptr;  // pixels_ owns it
            XDestroyImage(image_);
        }
        if (gc_) XFreeGC(display_, gc_);
    }
    SaverScreen(const SaverScreen&) = delete;
    SaverScreen& operator=(const SaverScreen&) = delete;

    // Takes `window` to draw into; on failure, the reason in `error`, the
    // window named there as `name`.
    bool open(Window window, const std::string& name, std::string& error);

    // A new run's mode 13h clears the window: all of it is drawn anew.
    void mode_set(const pc::Machine&) override { redraw_all(); }
    void show(const pc::Machine& m) override;
    bool take_input(pc::Machine& m) override;
    void wait(int timeout_ms, bool watch_terminal) override;
    bool gone() const override { return window_vanished; }

  private:
    // Makes the picture's buffer the window's size.
    void resize(int width, int height);
    void redraw_all() { scaler_.resize(width_, height_, false); }

    ::Display* display_;
    Window window_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> pixels_;
    XImage* image_ = nullptr;
    front_end::PictureScaler scaler_;
};

bool SaverScreen::open(Window window, const std::string& name, std::string& error) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes) || window_vanished) {
        error = "there is no window " + name;
        return false;
    }
    const Visual* v = attributes.visual;
    if (v->c_class != TrueColor || v->red_mask != RED_MASK || v->green_mask != GREEN_MASK ||
        v->blue_mask != BLUE_MASK) {
        error = "the window's visual is not 24-bit TrueColor";
        return false;
    }
    window_ = window;
    visual_ = attributes.visual;
    depth_ = attributes.depth;
    // Only what tells the size, the end and a need to draw again: keys and
    // the mouse stay the saver's.
    XSelectInput(display_, window_, StructureNotifyMask | ExposureMask);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    resize(attributes.width, attributes.height);
    if (image_ == nullptr || image_->bits_per_pixel != 32) {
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

void SaverScreen::resize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    if (image_) {
        image_->data = nullptr;
        XDestroyImage(image_);
    }
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
    image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                          reinterpret_cast<char*>(pixels_.data()), static_cast<unsigned>(width_),
                          static_cast<unsigned>(height_), 32, width_ * 4);
    redraw_all();
}

void SaverScreen::show(const pc::Machine& m) {
    if (image_ == nullptr || window_vanished) return;
    const std::array<uint32_t, 256> palette = pc::dac_palette_to_argb(m.dac);
    for (const Rect& r : scaler_.draw(m.video_memory, palette.data(), pixels_.data(), width_))
        XPutImage(display_, window_, gc_, image_, r.x, r.y, r.x, r.y,
                  static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
    XFlush(display_);
}

bool SaverScreen::take_input(pc::Machine&) {
    bool redraw = false;
    while (XPending(display_) > 0) {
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
                redraw_all();
                redraw = true;
                break;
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
    XFlush(display_);
    if (XPending(display_) > 0) return;
    terminal::keyboard::wait(false, timeout_ms, ConnectionNumber(display_));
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
