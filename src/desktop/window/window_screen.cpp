// The window as the PC's screen: with window_keys.cpp, the only code that
// talks to SDL.
#include "window_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "desktop/loop/machine_loop.h"
#include "desktop/loop/posix_console.h"
#include "desktop/tty/signals.h"
#include "desktop/tty/terminal.h"
#include "desktop/tty/terminal_keyboard.h"
#include "desktop/wayland/wayland_buffers.h"
#include "desktop/x11/x11_picture.h"
#include "desktop/x11/x11_server.h"
#include "front_end/picture_scaler.h"
#include "front_end/rgb.h"
#include "text_screen.h"
#include "window_keys.h"

namespace desktop {

namespace {

// Started with no terminal, the window shows the text screen this long.
constexpr double TEXT_SCREEN_SECONDS = 5.0;
// The VGA's cursor turns on or off every 16 refreshes.
constexpr double CURSOR_BLINK_S = 16 / vga::REFRESH_HZ;
// Where the window system's connection cannot be watched, the longest wait
// before the terminal and signals are looked at again.
constexpr int UNWATCHED_SLICE_MS = 50;
// While the window is unseen, the shortest sleep between wake-ups: the
// frames due meanwhile then run one after the other when it wakes, as the
// loop catches up on a lag of up to 0.1 s (FrameScheduler), so that the
// demo's time runs on as on the PC at a few wake-ups a second rather than
// one a frame. The window's events, the terminal and signals still end the
// sleep at once.
constexpr int UNSEEN_WAIT_MS = 60;
// How long a key may wait unread while the connection is not watched: about
// a frame, where the demo itself looks for keys once a frame.
constexpr int READ_AGAIN_MS = 20;
// The longest SDL goes without reading the window system's events.
constexpr double PUMP_AT_LEAST_S = 0.25;

double now_s() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / SDL_GetPerformanceFrequency();
}

class WindowScreen final : public Screen {
  public:
    explicit WindowScreen(const Settings& settings) : settings_(settings) {}
    ~WindowScreen() override {
        if (shadow_) SDL_FreeSurface(shadow_);
        // Its pixels and buffers go before the window they are shown in.
        x11_picture_.reset();
        wayland_.reset();
        if (window_) SDL_DestroyWindow(window_);
    }
    WindowScreen(const WindowScreen&) = delete;
    WindowScreen& operator=(const WindowScreen&) = delete;

    // Opens the window; on failure, the reason in `error`.
    bool open(std::string& error);

    void mode_set(const pc::Machine& m) override {
        if (vga::is_text_mode(m.mode)) terminal::clear_screen();
    }
    // Nothing while the window is minimised, hidden or wholly covered: the
    // first frame seen again is drawn whole.
    void show(const pc::Machine& m) override;
    bool take_input(pc::Machine& m) override;
    // Events that SDL has already read from the window system are not on
    // its connection any more, so those end the wait first. While the
    // window is unseen, sleeps at least UNSEEN_WAIT_MS.
    void wait(int timeout_ms, bool watch_terminal) override;
    double display_hz() const override { return display_hz_; }
    // When no terminal is the text screen: the window shows it, cursor
    // blinking, until a key, a click, the close button or five seconds. Not
    // after the close button ended the run.
    void program_ended(const pc::Machine& m) override;

  private:
    // Draws `picture` through `scaler` at the window's size and shows what
    // changed; all of it after forget_shown().
    void present(front_end::PictureScaler& scaler, const uint8_t* picture, const uint32_t* palette);
    // present() on an X server: the scaler draws into pixels shared with it.
    void present_on_x11(front_end::PictureScaler& scaler, const uint8_t* picture,
                        const uint32_t* palette, int width, int height);
    void forget_shown();
    // SDL tells a lost Wayland connection as the close button: told in one
    // line and status 1 instead, as a lost X server is, through exit() so
    // that what atexit restores (the terminal) is restored.
    void end_if_compositor_lost() const;
    void toggle_fullscreen();
    // Has SDL read the window system's events into its queue, where there
    // may be any.
    void pump_events();
    bool seen() const { return !minimised_ && !obscured_ && !not_drawn_; }
    // Notes what `event` says of whether the window is seen; true when it
    // has just come to be seen again.
    bool note_visibility(const SDL_Event& event);
    // Where no window manager carries out fullscreen: the window itself
    // takes the whole display, and gives it back.
    void fill_display();
    void stop_filling_display();

    Settings settings_;
    SDL_Window* window_ = nullptr;
    // On an X server whose visual takes the scaler's pixels (every 24-bit
    // one): pixels of our own, shared with the server, put where they
    // changed without waiting for the server to read them, as SDL's update
    // waits. Their size, and whether the scaler of the last present() drew
    // all of them since it was set or since forget_shown().
    std::unique_ptr<X11Picture> x11_picture_;
    int drawn_width_ = 0, drawn_height_ = 0;
    bool picture_drawn_ = false;
    // Elsewhere (on Wayland, or through SDL's window surface): the picture
    // is drawn here at the window's size, then copied to the window's
    // buffer or surface where it changed.
    SDL_Surface* shadow_ = nullptr;
    // On Wayland, where SDL has no window surface: buffers of our own.
    std::unique_ptr<WaylandBuffers> wayland_;
    front_end::PictureScaler scaler_;
    front_end::PictureScaler text_scaler_{TEXT_SCREEN_SIZE, static_cast<int>(TEXT_PALETTE.size())};
    std::vector<Rect> merged_;
    std::vector<SDL_Rect> rects_;
    double display_hz_ = 0;
    bool closed_ = false;
    // The window system's connection, where SDL gives it (X11, Wayland), so
    // that one poll() waits on it, the terminal and the signals at once; -1
    // elsewhere.
    int window_system_fd_ = -1;
    // The X server, where SDL runs on one; null elsewhere.
    ::Display* x_display_ = nullptr;
    ::Window x_window_ = 0;
    // Minimised or hidden; on X11, wholly covered by other windows; on
    // Wayland, not drawn by the compositor (WaylandBuffers::compositor_draws).
    bool minimised_ = false, obscured_ = false, not_drawn_ = false;
    bool filling_display_ = false;
    // Whether the window system's connection may hold what SDL has not
    // read, and when SDL last read it (see pump_events()).
    bool connection_readable_ = true;
    double pumped_s_ = 0;
    SDL_Rect windowed_{};  // the window's place before it filled the display
};

bool WindowScreen::open(std::string& error) {
    // Unknown usable bounds leave the largest first size.
    SDL_Rect usable{0, 0, INT_MAX, INT_MAX};
    SDL_GetDisplayUsableBounds(0, &usable);
    const Size size = first_window_size(settings_.square_pixels, {usable.w, usable.h});

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("starfield", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.width, size.height, flags);
    if (window_ == nullptr) {
        error = SDL_GetError();
        return false;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool known = SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE;
    // SDL picks a DirectColor visual where the server has one (for gamma
    // ramps), and gives the window a straight ramp: its framebuffer's
    // pixels are 0x00RRGGBB there too.
    XWindowAttributes attributes;
    if (known && info.subsystem == SDL_SYSWM_X11 &&
        XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) &&
        X11Picture::takes_scaler_pixels(attributes, true)) {
        x11_picture_ =
            std::make_unique<X11Picture>(info.info.x11.display, info.info.x11.window, attributes);
    }
    if (known && info.subsystem == SDL_SYSWM_WAYLAND) {
        wayland_ = std::make_unique<WaylandBuffers>();
        if (!wayland_->open(info.info.wl.display, info.info.wl.surface, error)) return false;
        window_system_fd_ = wayland_->connection_fd();
    } else if (!x11_picture_ && SDL_GetWindowSurface(window_) == nullptr) {
        // SDL gives no reason when its driver has no framebuffer and the
        // texture that stands in for one is turned off, as run_in_window
        // does.
        error = *SDL_GetError() != '\0' ? SDL_GetError() : "SDL's driver has no window framebuffer";
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 160, 100);
    if (known && info.subsystem == SDL_SYSWM_X11) {
        x_display_ = info.info.x11.display;
        x_window_ = info.info.x11.window;
        window_system_fd_ = ConnectionNumber(x_display_);
        // SDL tells no window covered: the X server does, in a
        // VisibilityNotify that SDL hands on as a window manager's event.
        if (select_visibility(x_display_, x_window_)) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        report_a_lost_server_in_one_line();
        report_a_destroyed_window_in_one_line(info.info.x11.window);
    }
    if (settings_.fullscreen && x_display_ != nullptr &&
        !window_manager_does_fullscreen(x_display_)) {
        // SDL's fullscreen state is then a name only: leave it for the
        // window's own, which gives back the window's usual place.
        SDL_SetWindowFullscreen(window_, 0);
        fill_display();
        // The size the window was made at, as SDL may still count the
        // display's size as the window's own.
        windowed_.w = size.width;
        windowed_.h = size.height;
    }
    if (settings_.fullscreen) SDL_ShowCursor(SDL_DISABLE);

    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0)
        display_hz_ = mode.refresh_rate;
    return true;
}

void WindowScreen::end_if_compositor_lost() const {
    if (!wayland_ || !wayland_->connection_lost()) return;
    std::fprintf(stderr, "starfield: the connection to the Wayland compositor was lost\n");
    std::exit(1);
}

void WindowScreen::forget_shown() {
    if (shadow_) SDL_FreeSurface(shadow_);
    shadow_ = nullptr;
    picture_drawn_ = false;
}

void WindowScreen::present(front_end::PictureScaler& scaler, const uint8_t* picture,
                           const uint32_t* palette) {
    // The window's size in pixels, HiDPI included: its surface's, or
    // elsewhere what our pixels must be.
    SDL_Surface* surface = nullptr;
    int width = 0, height = 0;
    if (x11_picture_ || wayland_) {
        SDL_GetWindowSizeInPixels(window_, &width, &height);
    } else {
        surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) return;
        width = surface->w;
        height = surface->h;
    }
    if (width <= 0 || height <= 0) return;
    if (x11_picture_) {
        present_on_x11(scaler, picture, palette, width, height);
        return;
    }
    // Elsewhere the picture is drawn into a shadow of ours, then copied
    // where it changed into the window's surface (in its format), or on
    // Wayland into a buffer of the window's.
    if (shadow_ == nullptr || shadow_->w != width || shadow_->h != height) {
        forget_shown();
        shadow_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (shadow_ == nullptr) return;
        scaler.resize(width, height, settings_.square_pixels);
    }
    const std::vector<Rect>& drawn =
        scaler.draw(picture, palette, static_cast<uint32_t*>(shadow_->pixels), shadow_->pitch / 4);
    if (drawn.empty()) return;
    // The X server (through SDL) and the compositor take a request per
    // rectangle: fewer, larger ones rather than a frame's hundreds, the
    // pixels between them unchanged.
    merged_ = drawn;
    front_end::merge_for_display(merged_);
    if (wayland_) {
        std::string error;
        if (!wayland_->show(static_cast<const uint32_t*>(shadow_->pixels), width, height,
                            shadow_->pitch / 4, merged_, error)) {
            end_if_compositor_lost();
            std::fprintf(stderr, "starfield: the window cannot be shown: %s\n", error.c_str());
            std::exit(1);
        }
        return;
    }
    for (const Rect& r : drawn) {
        SDL_Rect rect{r.x, r.y, r.width, r.height};
        SDL_BlitSurface(shadow_, &rect, surface, &rect);
    }
    rects_.clear();
    for (const Rect& r : merged_) rects_.push_back({r.x, r.y, r.width, r.height});
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

void WindowScreen::present_on_x11(front_end::PictureScaler& scaler, const uint8_t* picture,
                                  const uint32_t* palette, int width, int height) {
    if (width != drawn_width_ || height != drawn_height_) {
        if (!x11_picture_->resize(width, height)) {
            // The window's visual was checked when it was made, and stays.
            std::fprintf(stderr, "starfield: the X server keeps no 32-bit pixels for the window\n");
            std::exit(1);
        }
        drawn_width_ = width;
        drawn_height_ = height;
        picture_drawn_ = false;
    }
    if (!picture_drawn_) {
        scaler.resize(width, height, settings_.square_pixels);
        picture_drawn_ = true;
    }
    x11_picture_->ready_to_draw();
    x11_picture_->put(scaler.draw(picture, palette, x11_picture_->pixels(), x11_picture_->pitch()));
}

void WindowScreen::show(const pc::Machine& m) {
    if (!seen()) {
        scaler_.forget_shown();
        return;
    }
    present(scaler_, m.video_memory, pc::dac_palette_to_argb(m.dac).data());
}

bool WindowScreen::note_visibility(const SDL_Event& event) {
    const bool was_seen = seen();
    if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                minimised_ = true;
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
                minimised_ = false;
                break;
            default:
                break;
        }
    } else if (event.type == SDL_SYSWMEVENT && event.syswm.msg != nullptr &&
               event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        visibility_told(event.syswm.msg->msg.x11.event, x_window_, obscured_);
    }
    return !was_seen && seen();
}

void WindowScreen::fill_display() {
    const int display = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    filling_display_ = true;
}

void WindowScreen::stop_filling_display() {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    filling_display_ = false;
}

void WindowScreen::toggle_fullscreen() {
    if (filling_display_) {
        stop_filling_display();
        SDL_ShowCursor(SDL_ENABLE);
        return;
    }
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full && x_display_ != nullptr && !window_manager_does_fullscreen(x_display_)) {
        fill_display();
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

bool WindowScreen::take_input(pc::Machine& m) {
    bool redraw = false;
    SDL_Event event;
    pump_events();
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        switch (event.type) {
            case SDL_QUIT:
                end_if_compositor_lost();
                // The close button ends the run as a key would, but leaves
                // nothing for the shell to read.
                m.press_key(pc::ENTER_KEYSTROKE);
                closed_ = true;
                break;
            case SDL_KEYDOWN: {
                const SDL_Keysym& key = event.key.keysym;
                const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
                if (!is_key_press(event)) break;
                if (enter && (key.mod & KMOD_ALT)) {
                    toggle_fullscreen();
                } else if ((key.sym == SDLK_PAUSE || key.sym == SDLK_CANCEL) &&
                           (key.mod & KMOD_CTRL)) {
                    m.press_ctrl_break();
                } else {
                    m.press_key(keystroke_for(key));
                }
                break;
            }
            default:
                // A new size gets a new surface, and a window seen again
                // shows nothing drawn while unseen; either way all of it is
                // drawn again.
                if (note_visibility(event) || asks_redraw(event)) {
                    forget_shown();
                    redraw = true;
                }
                break;
        }
    }
    if (wayland_) {
        const bool was_seen = seen();
        not_drawn_ = !wayland_->compositor_draws();
        if (!was_seen && seen()) {
            forget_shown();
            redraw = true;
        }
    }
    return redraw;
}

void WindowScreen::program_ended(const pc::Machine& m) {
    if (closed_ || terminal::is_open()) return;
    std::vector<uint8_t> text(static_cast<size_t>(TEXT_SCREEN_WIDTH * TEXT_SCREEN_HEIGHT));
    // The scaler takes over the whole window: the graphics' drawing is gone.
    forget_shown();
    const double end_s = now_s() + TEXT_SCREEN_SECONDS;
    double blink_s = now_s() + CURSOR_BLINK_S;
    bool cursor_shown = true, redraw = true, done = false;
    while (!done && !signals::terminating_signal()) {
        if (redraw) {
            draw_text_screen(m, cursor_shown, text.data(), TEXT_SCREEN_WIDTH);
            present(text_scaler_, text.data(), TEXT_PALETTE.data());
            redraw = false;
        }
        const double now = now_s();
        if (now >= end_s) break;
        // Not SDL's own wait: it may leave a wake-up message addressed to the
        // window, which SDL then sends while destroying it, and the X server's
        // error on the gone window ends the program with status 1.
        // A blink already due (a slow redraw) waits for nothing: a negative
        // time would be a wait without end.
        const double wake_s = std::min(end_s, blink_s);
        wait(std::max(0, static_cast<int>((wake_s - now) * 1000) + 1), false);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) end_if_compositor_lost();
            if (event.type == SDL_QUIT || event.type == SDL_MOUSEBUTTONDOWN || is_key_press(event))
                done = true;
            if (asks_redraw(event)) {
                forget_shown();
                redraw = true;
            }
        }
        if (now_s() >= blink_s) {
            cursor_shown = !cursor_shown;
            blink_s += CURSOR_BLINK_S;
            redraw = true;
        }
    }
}

void WindowScreen::pump_events() {
    // On X11, SDL's pump reads the connection a few times over, each a
    // system call, on every wake-up: only when the wait saw it readable,
    // Xlib holds events already read (with a reply), or a while has passed
    // (SDL's own timers: focus, the screensaver's reset).
    const double now = now_s();
    if (x_display_ != nullptr && !connection_readable_ && !events_queued(x_display_) &&
        now - pumped_s_ < PUMP_AT_LEAST_S)
        return;
    SDL_PumpEvents();
    connection_readable_ = false;
    pumped_s_ = now;
}

void WindowScreen::wait(int timeout_ms, bool watch_terminal) {
    if (!seen()) timeout_ms = std::max(timeout_ms, UNSEEN_WAIT_MS);
    pump_events();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    if (x11_picture_ && x11_picture_->completion_due()) {
        // The put's completion comes just after it: not woken by it, the
        // connection is read at the next frame, or after at most
        // READ_AGAIN_MS where the next frame is further off (the text
        // screen), so that a key waits no longer than that.
        terminal::keyboard::wait(watch_terminal, std::min(timeout_ms, READ_AGAIN_MS));
        connection_readable_ = true;
        return;
    }
    if (window_system_fd_ >= 0) {
        connection_readable_ =
            terminal::keyboard::wait(watch_terminal, timeout_ms, window_system_fd_) ==
            terminal::keyboard::Wakeup::other;
        return;
    }
    // A window system whose connection SDL does not give: SDL's own wait, in
    // slices short enough to see a key in the terminal or a signal soon.
    SDL_WaitEventTimeout(nullptr, std::min(timeout_ms, UNWATCHED_SLICE_MS));
}

}  // namespace

int run_in_window(const Settings& settings) {
    if (!display_named(std::getenv)) {
        std::fprintf(stderr,
                     "starfield: cannot open a display: none of DISPLAY, WAYLAND_DISPLAY or "
                     "SDL_VIDEODRIVER is set\n");
        return 1;
    }
    // Ctrl-C belongs to the demo: it is the PC's Ctrl-Break.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // No texture behind the window: on X servers and Wayland its pixels are
    // our own (X11Picture, WaylandBuffers), elsewhere SDL's window surface,
    // and only the rectangles that changed are sent.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const std::string drivers = video_drivers_named(std::getenv);
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::string why = SDL_GetError();
        if (!drivers.empty()) {
            // SDL's reason names the drivers it tried ("wayland not
            // available"); where they were to connect is ours to say.
            const std::string sdl_reason = why;
            why = "no window system answers";
            const char* joint = " at ";
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
                const char* value = std::getenv(name);
                if (value == nullptr || *value == '\0') continue;
                why += joint + std::string(name) + "=" + value;
                joint = " or ";
            }
            if (!sdl_reason.empty()) why += " (SDL: " + sdl_reason + ")";
        }
        std::fprintf(stderr, "starfield: cannot open a display: %s\n", why.c_str());
        return 1;
    }
    int status = 1;
    {
        WindowScreen screen(settings);
        std::string error;
        if (screen.open(error)) {
            signals::install();
            terminal::open();
            terminal::enter_run_mode();
            PosixConsole console;
            status = run_machine(screen, console, settings);
        } else {
            const char* driver = SDL_GetCurrentVideoDriver();
            std::fprintf(stderr, "starfield: cannot open a window on %s: %s\n",
                         driver != nullptr ? driver : "SDL's video driver", error.c_str());
        }
    }
    SDL_Quit();
    return status;
}

}  // namespace desktop
