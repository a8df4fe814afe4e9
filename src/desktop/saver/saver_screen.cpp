// Xlib straight into the saver's window rather than SDL: the window belongs
// to the saver, which maps, sizes, raises and destroys it and takes its keys
// and the mouse; we only ask for its size, its exposures, whether it is seen
// and its end, and put the picture's changed rectangles into it, through
// shared memory where the X server offers it.
#include "saver_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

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
// The MIT-SHM extension's requests, and whether one of them failed (a
// server that cannot reach our segment: another machine, another IPC
// namespace, another user's server that refuses it).
int shm_opcode = -1;
bool shm_failed = false;

int note_x_error(::Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) window_vanished = true;
    if (error->request_code == shm_opcode) shm_failed = true;
    return 0;
}

// The only layout this screen writes: 32 bits a pixel, 8 bits each of red,
// green and blue, as every desktop's TrueColor visual of depth 24 or 32.
constexpr unsigned long RED_MASK = 0xFF0000, GREEN_MASK = 0x00FF00, BLUE_MASK = 0x0000FF;

// While the window is unseen, the shortest sleep between wake-ups: the
// frames due meanwhile then run one after the other when it wakes, as the
// loop catches up on a lag of up to 0.1 s (FrameScheduler), so that the
// demo's time runs on as on the PC at a few wake-ups a second rather than
// one a frame. The window's events and signals still end the sleep at once.
constexpr int UNSEEN_WAIT_MS = 60;

class SaverScreen final : public Screen {
  public:
    explicit SaverScreen(::Display* display) : display_(display) {}
    ~SaverScreen() override {
        drop_image();
        if (gc_) XFreeGC(display_, gc_);
    }
    SaverScreen(const SaverScreen&) = delete;
    SaverScreen& operator=(const SaverScreen&) = delete;

    // Takes `window` to draw into; on failure, the reason in `error`, the
    // window named there as `name`.
    bool open(Window window, const std::string& name, std::string& error);

    // A new run's mode 13h clears the window: all of it is drawn anew.
    void mode_set(const pc::Machine&) override { scaler_.forget_shown(); }
    // Nothing while the window is unmapped or wholly covered: the next
    // frame seen is drawn whole.
    void show(const pc::Machine& m) override;
    bool take_input(pc::Machine& m) override;
    // While the window is seen, for timeout_ms or a signal only: the
    // window's events are read with the next frame. While unseen, for at
    // least UNSEEN_WAIT_MS, or until the window's events come.
    void wait(int timeout_ms, bool watch_terminal) override;
    bool gone() const override { return window_vanished; }

  private:
    // Makes the picture's buffer the window's size: in memory shared with
    // the X server where it offers that, else our own.
    void resize(int width, int height);
    bool attach_shared_image();
    // Puts the rectangles `drawn` of the picture into the window: from the
    // shared segment, or through the connection.
    void put_shared(const std::vector<Rect>& drawn);
    void put_sent(const std::vector<Rect>& drawn);
    void drop_image();
    bool seen() const { return mapped_ && !obscured_; }

    ::Display* display_;
    Window window_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    GC gc_ = nullptr;
    int width_ = 0, height_ = 0;
    // Whether the window is mapped, and whether other windows (or an
    // unmapped ancestor) hide all of it.
    bool mapped_ = true, obscured_ = false;
    // Whether the connection may hold what Xlib has not read.
    bool connection_readable_ = true;
    XImage* image_ = nullptr;
    bool shared_ = false;  // image_'s pixels are the segment's
    // The request number of the last put from the segment: the server has
    // read the pixels once it is known to have processed that request.
    unsigned long put_serial_ = 0;
    XShmSegmentInfo segment_{};
    std::vector<uint32_t> pixels_;  // image_'s pixels otherwise
    front_end::PictureScaler scaler_;
    std::vector<XRectangle> clip_;
    std::vector<Rect> merged_;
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
    mapped_ = attributes.map_state != IsUnmapped;
    // Mapped under an unmapped ancestor: a VisibilityNotify comes when it
    // can be seen.
    obscured_ = attributes.map_state == IsUnviewable;
    // Only what tells the size, the end, whether it is seen and a need to
    // draw again: keys and the mouse stay the saver's.
    XSelectInput(display_, window_, StructureNotifyMask | ExposureMask | VisibilityChangeMask);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    int event_base = 0, error_base = 0;
    if (!XQueryExtension(display_, "MIT-SHM", &shm_opcode, &event_base, &error_base))
        shm_opcode = -1;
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

void SaverScreen::drop_image() {
    if (image_ == nullptr) return;
    if (shared_) {
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        shmdt(segment_.shmaddr);
    }
    image_->data = nullptr;  // the segment's, or pixels_'s
    XDestroyImage(image_);
    image_ = nullptr;
    shared_ = false;
}

// A segment that the X server maps too: it reads the rectangles put from
// there, where over the connection every pixel would be copied into the
// socket by us and out of it by the server. Only on the local machine, and
// where the server's IPC namespace and permissions let it attach.
bool SaverScreen::attach_shared_image() {
    if (shm_opcode < 0 || !XShmQueryExtension(display_)) return false;
    image_ =
        XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                        &segment_, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
    if (image_ == nullptr) return false;
    const size_t bytes = static_cast<size_t>(image_->bytes_per_line) * image_->height;
    segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* address = segment_.shmid < 0 ? nullptr : shmat(segment_.shmid, nullptr, 0);
    if (address == nullptr || address == reinterpret_cast<void*>(-1)) {
        if (segment_.shmid >= 0) shmctl(segment_.shmid, IPC_RMID, nullptr);
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    segment_.shmaddr = image_->data = static_cast<char*>(address);
    segment_.readOnly = False;
    shm_failed = false;
    XShmAttach(display_, &segment_);
    XSync(display_, False);
    // Gone once both sides have let go of it, however the program ends.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (shm_failed) {
        shmdt(segment_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    shared_ = true;
    return true;
}

void SaverScreen::resize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    drop_image();
    pixels_.clear();
    if (!attach_shared_image()) {
        pixels_.assign(static_cast<size_t>(width_) * height_, 0);
        image_ =
            XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                         reinterpret_cast<char*>(pixels_.data()), static_cast<unsigned>(width_),
                         static_cast<unsigned>(height_), 32, width_ * 4);
    }
    scaler_.resize(width_, height_, false);
}

void SaverScreen::show(const pc::Machine& m) {
    if (image_ == nullptr || window_vanished) return;
    if (!seen()) {
        scaler_.forget_shown();
        return;
    }
    // The last put's completion normally came long ago, read with the
    // input; a server still busy with it is waited for.
    if (shared_ && XLastKnownRequestProcessed(display_) < put_serial_) XSync(display_, False);
    const std::array<uint32_t, 256> palette = pc::dac_palette_to_argb(m.dac);
    const std::vector<Rect>& drawn =
        scaler_.draw(m.video_memory, palette.data(), reinterpret_cast<uint32_t*>(image_->data),
                     image_->bytes_per_line / 4);
    if (drawn.empty()) return;
    if (shared_)
        put_shared(drawn);
    else
        put_sent(drawn);
}

void SaverScreen::put_shared(const std::vector<Rect>& drawn) {
    // One request for the frame, not one per rectangle: the rectangles as
    // the clip of a single put of their bounding box, so that the server
    // copies only their pixels. Rectangles that overlap copy the same
    // pixels twice, which a copy through any clip leaves as they are.
    clip_.clear();
    Rect box = drawn.front();
    for (const Rect& r : drawn) {
        clip_.push_back({static_cast<short>(r.x), static_cast<short>(r.y),
                         static_cast<unsigned short>(r.width),
                         static_cast<unsigned short>(r.height)});
        const int right = std::max(box.x + box.width, r.x + r.width);
        const int bottom = std::max(box.y + box.height, r.y + r.height);
        box.x = std::min(box.x, r.x);
        box.y = std::min(box.y, r.y);
        box.width = right - box.x;
        box.height = bottom - box.y;
    }
    XSetClipRectangles(display_, gc_, 0, 0, clip_.data(), static_cast<int>(clip_.size()), Unsorted);
    // The server reads the pixels when it carries the request out, which
    // must be done before the next frame is drawn over them. Waiting for
    // that here would be a second wake-up a frame; the completion event it
    // sends is read with the next frame's input instead (see show()).
    put_serial_ = NextRequest(display_);
    XShmPutImage(display_, window_, gc_, image_, box.x, box.y, box.x, box.y,
                 static_cast<unsigned>(box.width), static_cast<unsigned>(box.height), True);
    XFlush(display_);
}

void SaverScreen::put_sent(const std::vector<Rect>& drawn) {
    // Every pixel put goes through the connection: a request per
    // rectangle, a few larger ones rather than a frame's hundreds.
    merged_ = drawn;
    front_end::merge_for_display(merged_);
    for (const Rect& r : merged_)
        XPutImage(display_, window_, gc_, image_, r.x, r.y, r.x, r.y,
                  static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
    XFlush(display_);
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
    if (seen()) {
        // One wake-up a frame: the connection is not watched, so that the
        // put's completion, which comes just after it, wakes nobody. What
        // came meanwhile (an exposure, a resize, the window's end) is read
        // at the next frame, at most a frame's time later.
        terminal::keyboard::wait(false, timeout_ms);
        connection_readable_ = true;
        return;
    }
    connection_readable_ =
        terminal::keyboard::wait(false, std::max(timeout_ms, UNSEEN_WAIT_MS),
                                 ConnectionNumber(display_)) == terminal::keyboard::Wakeup::other;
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
