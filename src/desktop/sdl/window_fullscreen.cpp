#include "window_fullscreen.h"

namespace desktop {

bool WindowFullscreen::sdl_cannot() const {
    return x_display_ != nullptr && !window_manager_does_fullscreen(x_display_);
}

void WindowFullscreen::start(int width, int height) {
    if (sdl_cannot()) {
        // Leave SDL's state for the window's own, which gives back the
        // window's usual place.
        SDL_SetWindowFullscreen(window_, 0);
        fill_display();
        // The size the window was made at, as SDL may still count the
        // display's size as the window's own.
        windowed_.w = width;
        windowed_.h = height;
    }
    SDL_ShowCursor(SDL_DISABLE);
}

void WindowFullscreen::fill_display() {
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    filling_display_ = true;
}

void WindowFullscreen::stop_filling_display() {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    filling_display_ = false;
}

void WindowFullscreen::toggle() {
    if (filling_display_) {
        stop_filling_display();
        SDL_ShowCursor(SDL_ENABLE);
        return;
    }
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full && sdl_cannot()) {
        fill_display();
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace desktop
