// The window a screensaver gives, on its X server: Xlib straight into it
// rather than SDL, as the window belongs to the saver, which maps, sizes,
// raises and destroys it and takes its keys and the mouse; we only ask for
// its size, its exposures, whether it is seen and its end, and put the
// picture into it (X11Picture).
#pragma once

#include <memory>
#include <string>

#include "x11_picture.h"

namespace desktop {

class X11SaverWindow {
  public:
    X11SaverWindow() = default;
    ~X11SaverWindow();
    X11SaverWindow(const X11SaverWindow&) = delete;
    X11SaverWindow& operator=(const X11SaverWindow&) = delete;

    // Opens the display (DISPLAY's); false when it cannot be. From then on
    // a lost X server is told in one line.
    bool connect();

    // Takes the display's root window (`root`) or the window `id` to draw
    // into; on failure, the reason in `error`, the window named there as
    // `name`.
    bool take(bool root, unsigned long id, const std::string& name, std::string& error);

    // Reads what came for the window: its size (into picture()'s), whether
    // it is seen, its end. True when all of it must be drawn again (exposed,
    // resized, seen again).
    bool read_events();

    // Until the window's events come, a signal, or timeout_ms, at least
    // UNSEEN_WAIT_MS while the window is unseen; but after a put, whose
    // completion comes just after it, for timeout_ms or a signal only: the
    // window's events are read with the next frame.
    void wait(int timeout_ms);

    // Mapped, and not wholly covered by other windows (or an unmapped
    // ancestor).
    bool seen() const { return mapped_ && !obscured_; }
    // The window went away: destroyed, or a request on it found it gone.
    bool vanished() const;
    X11Picture& picture() { return *picture_; }

  private:
    ::Display* display_ = nullptr;
    ::Window window_ = 0;
    std::unique_ptr<X11Picture> picture_;
    int width_ = 0, height_ = 0;
    bool mapped_ = true, obscured_ = false;
    // Whether the connection may hold what Xlib has not read.
    bool connection_readable_ = true;
};

}  // namespace desktop
