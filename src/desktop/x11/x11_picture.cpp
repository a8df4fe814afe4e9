#include "x11_picture.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

namespace desktop {

namespace {

constexpr unsigned long RED_MASK = 0xFF0000, GREEN_MASK = 0x00FF00, BLUE_MASK = 0x0000FF;

// While the segment is attached: the MIT-SHM requests, whether the server
// refused one, and the handler that has every other error.
int attaching_opcode = -1;
bool attach_refused = false;
XErrorHandler handler_before_attach = nullptr;

int note_refused_attach(::Display* display, XErrorEvent* error) {
    if (error->request_code == attaching_opcode) {
        attach_refused = true;
        return 0;
    }
    return handler_before_attach != nullptr ? handler_before_attach(display, error) : 0;
}

}  // namespace

X11Picture::X11Picture(::Display* display, ::Window window, const XWindowAttributes& attributes)
    : display_(display), window_(window), visual_(attributes.visual), depth_(attributes.depth) {
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    int event_base = 0, error_base = 0;
    if (!XQueryExtension(display_, "MIT-SHM", &shm_opcode_, &event_base, &error_base) ||
        !XShmQueryExtension(display_))
        shm_opcode_ = -1;
}

X11Picture::~X11Picture() {
    drop_image();
    if (gc_) XFreeGC(display_, gc_);
}

bool X11Picture::takes_scaler_pixels(const XWindowAttributes& attributes, bool straight_colormap) {
    const Visual* v = attributes.visual;
    const bool colours_as_given =
        v->c_class == TrueColor || (straight_colormap && v->c_class == DirectColor);
    return colours_as_given && v->red_mask == RED_MASK && v->green_mask == GREEN_MASK &&
           v->blue_mask == BLUE_MASK;
}

std::unique_ptr<X11Picture> X11Picture::for_sdl_window(::Display* display, ::Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) ||
        !takes_scaler_pixels(attributes, true))
        return nullptr;
    return std::make_unique<X11Picture>(display, window, attributes);
}

void X11Picture::drop_image() {
    if (image_ == nullptr) return;
    if (shared_) {
        // After the last put from it: the server lets go of it in order.
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        shmdt(segment_.shmaddr);
    }
    image_->data = nullptr;  // the segment's, or own_pixels_'s
    XDestroyImage(image_);
    image_ = nullptr;
    shared_ = false;
}

// A segment that the X server maps too: it reads the rectangles put from
// there, where over the connection every pixel would be copied into the
// socket by us and out of it by the server. A server that cannot reach it
// (another machine, another IPC namespace, another user's server that
// refuses it) answers the attach with an error, taken here rather than by
// the handler that ends the program.
bool X11Picture::attach_shared_image(int width, int height) {
    if (shm_opcode_ < 0) return false;
    image_ =
        XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr,
                        &segment_, static_cast<unsigned>(width), static_cast<unsigned>(height));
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
    // Errors of earlier requests go to the handler they belong to.
    XSync(display_, False);
    attaching_opcode = shm_opcode_;
    attach_refused = false;
    handler_before_attach = XSetErrorHandler(note_refused_attach);
    XShmAttach(display_, &segment_);
    XSync(display_, False);
    XSetErrorHandler(handler_before_attach);
    // Gone once both sides have let go of it, however the program ends.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (attach_refused) {
        shmdt(segment_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    shared_ = true;
    return true;
}

bool X11Picture::resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    image_size_ = {width, height};
    fresh_ = true;
    drop_image();
    own_pixels_.clear();
    if (!attach_shared_image(width, height)) {
        own_pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        image_ =
            XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                         reinterpret_cast<char*>(own_pixels_.data()), static_cast<unsigned>(width),
                         static_cast<unsigned>(height), 32, width * 4);
    }
    if (image_ != nullptr && image_->bits_per_pixel == 32) return true;
    drop_image();
    return false;
}

bool X11Picture::completion_due() const {
    return shared_ && XLastKnownRequestProcessed(display_) < put_serial_;
}

const char* X11Picture::failure() const {
    return image_ == nullptr ? "the X server keeps no 32-bit pixels for the window" : nullptr;
}

bool X11Picture::canvas(Size size, front_end::Canvas& canvas, bool& kept) {
    // A size that failed is not tried again every frame.
    const Size wanted{std::max(size.width, 1), std::max(size.height, 1)};
    if (wanted != image_size_ && !resize(wanted.width, wanted.height)) return false;
    if (image_ == nullptr) return false;
    if (completion_due()) XSync(display_, False);
    kept = !fresh_;
    fresh_ = false;
    canvas = {reinterpret_cast<uint32_t*>(image_->data), image_->bytes_per_line / 4};
    return true;
}

void X11Picture::show(scaling::Rects drawn, scaling::Rects merged) {
    if (!shared_) {
        for (const Rect& r : merged)
            XPutImage(display_, window_, gc_, image_, r.x, r.y, r.x, r.y,
                      static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
        XFlush(display_);
        return;
    }
    // One request for the frame, not one per rectangle: the rectangles as
    // the clip of a single put of their bounding box, so that the server
    // copies only their pixels. Rectangles that overlap copy the same
    // pixels twice, which a copy through any clip leaves as they are.
    clip_.clear();
    Rect box = drawn[0];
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
    // Waiting here for the server to have read the pixels would be a second
    // wake-up a frame: the completion event it sends comes with the next
    // frame's events instead (canvas()).
    put_serial_ = NextRequest(display_);
    XShmPutImage(display_, window_, gc_, image_, box.x, box.y, box.x, box.y,
                 static_cast<unsigned>(box.width), static_cast<unsigned>(box.height), True);
    XFlush(display_);
}

}  // namespace desktop
