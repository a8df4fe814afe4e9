// The window's borderless fullscreen (Alt+Enter, STARFIELD_FULLSCREEN):
// SDL's own where a window manager carries it out, else the window itself
// takes the whole display, and gives it back.
#pragma once

#include <SDL.h>

#include "desktop/x11/x11_server.h"

namespace desktop {

class WindowFullscreen {
  public:
    // For `window`, on the X server `x_display` (null elsewhere), made at
    // `size`.
    WindowFullscreen(SDL_Window* window, ::Display* x_display)
        : window_(window), x_display_(x_display) {}

    // At the start, for a window made fullscreen (SDL_WINDOW_FULLSCREEN_DESKTOP)
    // at `width` x `height`; the cursor hidden.
    void start(int width, int height);
    // Alt+Enter.
    void toggle();

  private:
    // Whether SDL's fullscreen is a name only: no window manager on the X
    // server carries it out.
    bool sdl_cannot() const;
    void fill_display();
    void stop_filling_display();

    SDL_Window* window_;
    ::Display* x_display_;
    bool filling_display_ = false;
    SDL_Rect windowed_{};  // the window's place before it filled the display
};

}  // namespace desktop
