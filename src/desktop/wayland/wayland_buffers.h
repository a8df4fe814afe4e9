// The window's pixels on a Wayland compositor, where SDL 2 has no window
// framebuffer of its own: a presenter's target (front_end/presenter.h)
// whose pixels are copied into shared-memory buffers that we attach to the
// surface of SDL's window, damaged only where the picture changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buffer_copies.h"
#include "front_end/picture_layout.h"
#include "front_end/presenter.h"

struct wl_display;
struct wl_surface;
struct wl_callback;

namespace desktop {

class WaylandBuffers final : public front_end::PixelTarget {
  public:
    WaylandBuffers();
    ~WaylandBuffers() override;
    WaylandBuffers(const WaylandBuffers&) = delete;
    WaylandBuffers& operator=(const WaylandBuffers&) = delete;

    // Takes `surface` of `display` (both SDL's, and outliving this) as the
    // one to show the pixels on; false, with the reason in `error`, when
    // the compositor offers no shared-memory buffers.
    bool open(wl_display* display, wl_surface* surface, std::string& error);

    // The compositor's connection, to wait on with poll().
    int connection_fd() const;

    // Whether the compositor's connection has failed (the compositor
    // ended, or took a request as an error).
    bool connection_lost() const;

    // Whether the compositor still draws the window: false once it has left
    // a commit's frame callback unanswered for a while (a window on a
    // workspace not shown, or minimised, which a compositor does not draw
    // and so does not ask for frames). What came for us on the connection
    // is taken first; the caller has SDL read the connection.
    bool compositor_draws();

    // The size the window is now, in pixels: the next canvas() is that size.
    void set_size(Size size) { size_ = size; }

    // The presenter's target: pixels of ours at the window's size, copied
    // to a buffer where they changed and committed. The compositor takes a
    // damage request per rectangle. It fails when no buffer could be made
    // (out of memory or file descriptors) or the connection failed.
    Size size() override { return size_; }
    bool canvas(Size size, front_end::Canvas& canvas, bool& kept) override;
    bool takes_merged() const override { return true; }
    void show(scaling::Rects drawn, scaling::Rects merged) override;
    const char* failure() const override;

  private:
    // Shows `pixels` (width x height, `pitch` pixels a row, 0xXXRRGGBB), of
    // which only the rectangles `changed` differ from what was last shown;
    // all of it when the size is new. False, with the reason in `error`.
    bool show(const uint32_t* pixels, int width, int height, int pitch, scaling::Rects changed,
              std::string& error);
    struct Buffer;
    struct Globals;
    // A buffer the compositor does not hold, made if need be; its index.
    bool free_buffer(int width, int height, size_t& index, std::string& error);
    void drop_buffers();

    wl_display* display_ = nullptr;
    wl_surface* surface_ = nullptr;
    // The frame callback of a commit, not yet answered, and when it was
    // asked for (seconds on the monotonic clock); one at a time.
    wl_callback* frame_ = nullptr;
    double frame_asked_s_ = 0;
    std::unique_ptr<Globals> globals_;
    // In the order of copies_'s buffers.
    std::vector<std::unique_ptr<Buffer>> buffers_;
    BufferCopies copies_;
    int width_ = 0, height_ = 0;
    // The picture at the window's size, which the buffers copy.
    Size size_, picture_size_;
    std::vector<uint32_t> picture_;
    std::string failure_;
};

}  // namespace desktop
