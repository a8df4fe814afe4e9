// A window's picture on an X server, as the window and the screensaver
// both show it: a presenter's target (front_end/presenter.h) of 32-bit
// pixels, in memory shared with the server (MIT-SHM) where it offers that,
// put into the window where they changed, one request a frame and no round
// trip.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "front_end/picture_layout.h"
#include "front_end/presenter.h"

namespace desktop {

class X11Picture final : public front_end::PixelTarget {
  public:
    // The picture of `window` on `display`, whose `attributes` the caller
    // has read; it needs a resize() before the first draw. Both outlive it.
    X11Picture(::Display* display, ::Window window, const XWindowAttributes& attributes);
    ~X11Picture() override;
    X11Picture(const X11Picture&) = delete;
    X11Picture& operator=(const X11Picture&) = delete;

    // Whether the visual of a window with `attributes` takes the scaler's
    // pixels as they are: 8 bits each of red, green and blue where
    // 0x00RRGGBB has them, as every desktop's visual of depth 24 or 32;
    // TrueColor, or also DirectColor where `straight_colormap` says the
    // window's colormap passes each channel's values through unchanged (as
    // SDL makes it for its windows).
    static bool takes_scaler_pixels(const XWindowAttributes& attributes,
                                    bool straight_colormap = false);

    // The picture of SDL's `window` on `display`, where its visual takes
    // the scaler's pixels (SDL gives DirectColor windows a straight ramp);
    // null where it does not, or there is no such window.
    static std::unique_ptr<X11Picture> for_sdl_window(::Display* display, ::Window window);

    // The size the window is now: the next canvas() is that size.
    void set_size(Size size) { size_ = size; }

    // Makes the pixels width x height, shared with the server where it can
    // map them (the local machine, an IPC namespace and user it may reach),
    // else our own. Their content is undefined: draw all of them. False
    // when the display keeps no 32-bit pixels for the window's visual.
    bool resize(int width, int height);

    // Whether the last put's completion event has yet to be read: it comes
    // a moment after the put, and a wait on the connection meanwhile would
    // be woken by it for nothing else.
    bool completion_due() const;

    // The presenter's target. The canvas waits, where it must, until the
    // server has read the pixels of the last put: it reads them when it
    // carries the request out, and its completion event, read with the
    // caller's events, normally says so long before the next frame. A size
    // the display keeps no pixels for has none, and fails.
    Size size() override { return size_; }
    bool canvas(Size size, front_end::Canvas& canvas, bool& kept) override;
    // Through the connection, every pixel put costs a request per
    // rectangle: a few larger ones rather than a frame's hundreds.
    bool takes_merged() const override { return !shared_; }
    void show(scaling::Rects drawn, scaling::Rects merged) override;
    const char* failure() const override;

  private:
    bool attach_shared_image(int width, int height);
    void drop_image();

    ::Display* display_;
    ::Window window_;
    Visual* visual_;
    int depth_;
    GC gc_ = nullptr;
    int shm_opcode_ = -1;  // the MIT-SHM extension's requests; -1 without it
    XImage* image_ = nullptr;
    bool shared_ = false;  // image_'s pixels are the segment's
    XShmSegmentInfo segment_{};
    std::vector<uint32_t> own_pixels_;  // image_'s pixels otherwise
    // The request number of the last put from the segment: the server has
    // read the pixels once it is known to have processed that request.
    unsigned long put_serial_ = 0;
    std::vector<XRectangle> clip_;
    Size size_;          // what the window is now
    Size image_size_;    // what image_ is, or the size it could not be
    bool fresh_ = true;  // image_'s pixels not yet drawn
};

}  // namespace desktop
