/*
 * Picks one way to put pixels into the window and hands it out as the presenter's target. open()
 * settles the choice, target() passes the X picture or the Wayland buffers the current size, and
 * close() drops them all. SDL's surface needs size() before show(), which copies from the shadow
 * into the surface found there.
 */
#include "window_pixels.h"

namespace desktop {

SdlSurface::~SdlSurface() {
    if (shadow_) SDL_FreeSurface(shadow_);
}

Size SdlSurface::size() {
    // Fetched anew each time, since SDL makes the old surface invalid when the window is resized.
    surface_ = SDL_GetWindowSurface(window_);
    if (surface_ == nullptr) return {};
    return {surface_->w, surface_->h};
}

bool SdlSurface::canvas(Size size, front_end::Canvas& canvas, bool& kept) {
    if (shadow_ == nullptr || shadow_->w != size.width || shadow_->h != size.height) {
        if (shadow_) SDL_FreeSurface(shadow_);
        shadow_ = SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
        if (shadow_ == nullptr) return false;
        // A new shadow holds no earlier drawing. A reused one leaves `kept` as the caller set it.
        kept = false;
    }
    // SDL's pitch is in bytes, four to a pixel: 1280 bytes make a row of 320 pixels.
    canvas = {static_cast<uint32_t*>(shadow_->pixels), shadow_->pitch / 4};
    return true;
}

void SdlSurface::show(scaling::Rects drawn, scaling::Rects merged) {
    for (const Rect& r : drawn) {
        SDL_Rect rect{r.x, r.y, r.width, r.height};
        SDL_BlitSurface(shadow_, &rect, surface_, &rect);
    }
    rects_.clear();
    for (const Rect& r : merged) rects_.push_back({r.x, r.y, r.width, r.height});
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

bool WindowPixels::open(SDL_Window* window, const SDL_SysWMinfo& info, bool known,
                        std::string& error) {
    window_ = window;
    if (known && info.subsystem == SDL_SYSWM_X11)
        x11_picture_ = X11Picture::for_sdl_window(info.info.x11.display, info.info.x11.window);
    if (known && info.subsystem == SDL_SYSWM_WAYLAND) {
        wayland_ = std::make_unique<WaylandBuffers>();
        // A failure here is final, while a null X picture falls through to SDL's surface.
        return wayland_->open(info.info.wl.display, info.info.wl.surface, error);
    }
    if (x11_picture_) return true;
    if (SDL_GetWindowSurface(window) == nullptr) {
        // SDL gives no reason when its driver has no framebuffer and the
        // texture that stands in for one is turned off, as run_in_window
        // does.
        error = *SDL_GetError() != '\0' ? SDL_GetError() : "SDL's driver has no window framebuffer";
        return false;
    }
    surface_ = std::make_unique<SdlSurface>(window);
    return true;
}

void WindowPixels::close() {
    surface_.reset();
    x11_picture_.reset();
    wayland_.reset();
}

// Needs an open() that returned true: otherwise surface_ may be null when it is dereferenced at
// the end.
front_end::PixelTarget& WindowPixels::target() {
    // The window's size in pixels, HiDPI included: what our pixels must be.
    Size size;
    if (x11_picture_ || wayland_) SDL_GetWindowSizeInPixels(window_, &size.width, &size.height);
    if (x11_picture_) {
        x11_picture_->set_size(size);
        return *x11_picture_;
    }
    if (wayland_) {
        wayland_->set_size(size);
        return *wayland_;
    }
    return *surface_;
}

}  // namespace desktop
