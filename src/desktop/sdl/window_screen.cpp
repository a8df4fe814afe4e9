// The window as the PC's screen, through SDL: with the other files of this
// folder, the only code that talks to SDL. Its pixels go through the
// presenter to one of WindowPixels' targets.
#include "window_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "desktop/loop/machine_loop.h"
#include "desktop/loop/posix_console.h"
#include "desktop/tty/signals.h"
#include "desktop/tty/terminal.h"
#include "desktop/x11/x11_server.h"
#include "front_end/closing_text_screen.h"
#include "front_end/presenter.h"
#include "front_end/rgb.h"
#include "front_end/text_screen.h"
#include "window_events.h"
#include "window_fullscreen.h"
#include "window_keys.h"
#include "window_pixels.h"

namespace desktop {

namespace {

class SdlWindowScreen final : public Screen, private ClosingWindow {
  public:
    explicit SdlWindowScreen(const Settings& settings)
        : settings_(settings), presenter_(settings.square_pixels) {}
    ~SdlWindowScreen() override {
        pixels_.close();
        if (window_) SDL_DestroyWindow(window_);
    }
    SdlWindowScreen(const SdlWindowScreen&) = delete;
    SdlWindowScreen& operator=(const SdlWindowScreen&) = delete;

    // Opens the window; on failure, the reason in `error`.
    bool open(std::string& error);

    void mode_set(const pc::Machine& m) override {
        if (vga::is_text_mode(m.mode)) terminal::clear_screen();
    }
    // Nothing while the window is minimised, hidden or wholly covered: the
    // first frame seen again is drawn whole.
    void show(const pc::Machine& m) override;
    bool take_input(pc::Machine& m) override;
    // While the window is unseen, sleeps at least UNSEEN_WAIT_MS.
    void wait(int timeout_ms, bool watch_terminal) override;
    double display_hz() const override { return display_hz_; }
    // When no terminal is the text screen: the window shows it until a key,
    // a click, the close button or five seconds. Not after the close button
    // ended the run.
    void program_ended(const pc::Machine& m) override;
    // Once the window can show nothing more (the compositor gone, no pixels
    // for it): why, in lost().
    bool gone() const override { return lost_ != nullptr; }
    const char* lost() const { return lost_; }

  private:
    void present(const front_end::IndexedPicture& picture);
    // SDL tells a lost Wayland connection as the close button: whether it
    // was that, which is then told as the window lost.
    bool compositor_lost();
    bool seen() const { return !minimised_ && !obscured_ && !not_drawn_; }
    // Notes what `event` says of whether the window is seen; true when it
    // has just come to be seen again.
    bool note_visibility(const SDL_Event& event);

    double now_s() override { return sdl_now_s(); }
    bool ended_from_outside() override { return gone() || signals::terminating_signal() != 0; }
    void show_text(const uint8_t* indices) override {
        present({indices, TEXT_PALETTE.argb, TEXT_SCREEN_SIZE, TextPalette::COLOURS});
    }
    Events wait_for_events(int timeout_ms) override;

    Settings settings_;
    SDL_Window* window_ = nullptr;
    WindowPixels pixels_;
    front_end::Presenter presenter_;
    std::unique_ptr<WindowEvents> events_;
    std::unique_ptr<WindowFullscreen> fullscreen_;
    double display_hz_ = 0;
    bool closed_ = false;
    const char* lost_ = nullptr;
    // The X server, where SDL runs on one; null elsewhere.
    ::Display* x_display_ = nullptr;
    unsigned long x_window_ = 0;
    // Minimised or hidden; on X11, wholly covered by other windows; on
    // Wayland, not drawn by the compositor (WaylandBuffers::compositor_draws).
    bool minimised_ = false, obscured_ = false, not_drawn_ = false;
};

bool SdlWindowScreen::open(std::string& error) {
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
    if (!pixels_.open(window_, info, known, error)) return false;
    SDL_SetWindowMinimumSize(window_, 160, 100);
    int fd = pixels_.wayland() ? pixels_.wayland()->connection_fd() : -1;
    if (known && info.subsystem == SDL_SYSWM_X11) {
        x_display_ = info.info.x11.display;
        x_window_ = info.info.x11.window;
        fd = connection_fd(x_display_);
        // SDL tells no window covered: the X server does, in a
        // VisibilityNotify that SDL hands on as a window manager's event.
        if (select_visibility(x_display_, x_window_)) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        report_a_lost_server_in_one_line();
        report_a_destroyed_window_in_one_line(x_window_);
    }
    events_ = std::make_unique<WindowEvents>(fd, x_display_);
    fullscreen_ = std::make_unique<WindowFullscreen>(window_, x_display_);
    if (settings_.fullscreen) fullscreen_->start(size.width, size.height);

    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0)
        display_hz_ = mode.refresh_rate;
    return true;
}

bool SdlWindowScreen::compositor_lost() {
    WaylandBuffers* wayland = pixels_.wayland();
    if (wayland == nullptr || !wayland->connection_lost()) return false;
    lost_ = "the connection to the Wayland compositor was lost";
    return true;
}

void SdlWindowScreen::present(const front_end::IndexedPicture& picture) {
    if (gone()) return;
    front_end::PixelTarget& target = pixels_.target();
    if (!presenter_.present(target, picture)) lost_ = target.failure();
}

void SdlWindowScreen::show(const pc::Machine& m) {
    if (!seen()) {
        presenter_.redraw_all();
        return;
    }
    present({m.video_memory,
             pc::dac_palette_to_argb(m.dac).data(),
             {vga::SCREEN_WIDTH, vga::SCREEN_HEIGHT}});
}

bool SdlWindowScreen::note_visibility(const SDL_Event& event) {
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

bool SdlWindowScreen::take_input(pc::Machine& m) {
    bool redraw = false;
    SDL_Event event;
    events_->pump();
    while (!gone() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (event.type == SDL_QUIT) {
            if (compositor_lost()) break;
            // The close button ends the run as a key would, but leaves
            // nothing for the shell to read.
            m.press_key(pc::ENTER_KEYSTROKE);
            closed_ = true;
        } else if (event.type == SDL_KEYDOWN) {
            const KeyAction key = classify_key(key_facts(event.key));
            if (key.kind == KeyAction::toggle_fullscreen) fullscreen_->toggle();
            if (key.kind == KeyAction::ctrl_break) m.press_ctrl_break();
            if (key.kind == KeyAction::machine_key) m.press_key(key.keystroke);
        } else if (note_visibility(event) || asks_redraw(event)) {
            // A new size gets new pixels, and a window seen again shows
            // nothing drawn while unseen; either way all of it is drawn
            // again.
            presenter_.redraw_all();
            redraw = true;
        }
    }
    if (WaylandBuffers* wayland = pixels_.wayland(); wayland != nullptr && !gone()) {
        const bool was_seen = seen();
        not_drawn_ = !wayland->compositor_draws();
        if (!was_seen && seen()) {
            presenter_.redraw_all();
            redraw = true;
        }
    }
    return redraw;
}

void SdlWindowScreen::wait(int timeout_ms, bool watch_terminal) {
    if (!seen()) timeout_ms = std::max(timeout_ms, UNSEEN_WAIT_MS);
    const X11Picture* x11 = pixels_.x11_picture();
    events_->wait(timeout_ms, watch_terminal, x11 != nullptr && x11->completion_due());
}

ClosingWindow::Events SdlWindowScreen::wait_for_events(int timeout_ms) {
    // Not SDL's own wait: it may leave a wake-up message addressed to the
    // window, which SDL then sends while destroying it, and the X server's
    // error on the gone window ends the program with status 1.
    wait(timeout_ms, false);
    Events events;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) compositor_lost();
        if (event.type == SDL_QUIT || event.type == SDL_MOUSEBUTTONDOWN || is_key_press(event))
            events.end = true;
        if (asks_redraw(event)) {
            presenter_.redraw_all();
            events.redraw = true;
        }
    }
    return events;
}

void SdlWindowScreen::program_ended(const pc::Machine& m) {
    if (closed_ || gone() || terminal::is_open()) return;
    // The presenter takes over the whole window: the graphics' drawing is
    // gone.
    presenter_.redraw_all();
    show_closing_text_screen(m, *this);
}

// SDL's reason names the drivers it tried ("wayland not available"); where
// they were to connect is ours to say.
std::string why_no_display(const std::string& drivers) {
    std::string why = SDL_GetError();
    if (drivers.empty()) return why;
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
    return why;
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
        std::fprintf(stderr, "starfield: cannot open a display: %s\n",
                     why_no_display(drivers).c_str());
        return 1;
    }
    int status = 1;
    {
        SdlWindowScreen screen(settings);
        std::string error;
        if (screen.open(error)) {
            signals::install();
            terminal::open();
            terminal::enter_run_mode();
            PosixConsole console;
            status = run_machine(screen, console, settings);
            if (screen.gone()) std::fprintf(stderr, "starfield: %s\n", screen.lost());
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
