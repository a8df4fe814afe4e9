// Where the window's pixels go, by window system: on an X server the X
// picture (x11/x11_picture), on Wayland buffers of our own
// (wayland/wayland_buffers), elsewhere SDL's window surface. Each is a
// presenter's target (front_end/presenter.h).
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/wayland/wayland_buffers.h"
#include "desktop/x11/x11_picture.h"
#include "front_end/presenter.h"

namespace desktop {

// SDL's window surface, drawn through a shadow of ours (in the scaler's
// format) and copied into the surface (in its own) where it changed.
class SdlSurface final : public front_end::PixelTarget {
  public:
    explicit SdlSurface(SDL_Window* window) : window_(window) {}
    ~SdlSurface() override;
    SdlSurface(const SdlSurface&) = delete;
    SdlSurface& operator=(const SdlSurface&) = delete;

    Size size() override;
    bool canvas(Size size, front_end::Canvas& canvas, bool& kept) override;
    // SDL's update takes a request per rectangle on most window systems.
    bool takes_merged() const override { return true; }
    void show(scaling::Rects drawn, scaling::Rects merged) override;

  private:
    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;  // the window's, as size() found it
    SDL_Surface* shadow_ = nullptr;
    std::vector<SDL_Rect> rects_;
};

class WindowPixels {
  public:
    WindowPixels() = default;
    ~WindowPixels() { close(); }
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    // Takes `window`, of which SDL told `info` where `known`; false, with
    // the reason in `error`, where it can be shown in none of the ways.
    bool open(SDL_Window* window, const SDL_SysWMinfo& info, bool known, std::string& error);

    // Lets go of the pixels and buffers, which go before the window they
    // are shown in.
    void close();

    // Where the picture goes now, at the window's size.
    front_end::PixelTarget& target();

    // Null where the pixels go another way.
    X11Picture* x11_picture() const { return x11_picture_.get(); }
    WaylandBuffers* wayland() const { return wayland_.get(); }

  private:
    SDL_Window* window_ = nullptr;
    std::unique_ptr<X11Picture> x11_picture_;
    std::unique_ptr<WaylandBuffers> wayland_;
    std::unique_ptr<SdlSurface> surface_;
};

}  // namespace desktop
