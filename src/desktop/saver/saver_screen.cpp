// The screensaver's screen: the window the saver gives (x11/saver_window),
// drawn through the presenter, nothing while it is unseen.
#include "saver_screen.h"

#include <cstdio>
#include <string>

#include "desktop/loop/machine_loop.h"
#include "desktop/loop/posix_console.h"
#include "desktop/tty/signals.h"
#include "desktop/x11/saver_window.h"
#include "front_end/presenter.h"
#include "front_end/rgb.h"

namespace desktop {

namespace {

class SaverScreen final : public Screen {
  public:
    explicit SaverScreen(X11SaverWindow& window) : window_(window) {}

    // A new run's mode 13h clears the window: all of it is drawn anew.
    void mode_set(const pc::Machine&) override { presenter_.redraw_all(); }
    // Nothing while the window is unmapped or wholly covered: the next
    // frame seen is drawn whole.
    void show(const pc::Machine& m) override {
        if (window_.vanished()) return;
        if (!window_.seen()) {
            presenter_.redraw_all();
            return;
        }
        // A window the display keeps no pixels for shows nothing.
        presenter_.present(window_.picture(), {m.video_memory,
                                               pc::dac_palette_to_argb(m.dac).data(),
                                               {vga::SCREEN_WIDTH, vga::SCREEN_HEIGHT}});
    }
    bool take_input(pc::Machine&) override {
        const bool redraw = window_.read_events();
        if (redraw) presenter_.redraw_all();
        return redraw;
    }
    void wait(int timeout_ms, bool) override { window_.wait(timeout_ms); }
    bool gone() const override { return window_.vanished(); }

  private:
    X11SaverWindow& window_;
    front_end::Presenter presenter_{false};
};

}  // namespace

int run_as_saver(const Settings& settings, const SaverTarget& target) {
    X11SaverWindow window;
    if (!window.connect()) {
        std::fprintf(stderr, "starfield: cannot open the display to draw the screensaver in\n");
        return 1;
    }
    std::string error;
    // As it was given: the id the user or the saver wrote.
    const std::string name = target.root ? "the root window" : target.given;
    if (!window.take(target.root, target.id, name, error)) {
        std::fprintf(stderr, "starfield: cannot draw into the screensaver's window: %s\n",
                     error.c_str());
        return 1;
    }
    SaverScreen screen(window);
    signals::install();
    PosixConsole console;
    const int status = run_saver(screen, console, settings);
    if (screen.gone()) std::fprintf(stderr, "starfield: the screensaver's window went away\n");
    return status;
}

}  // namespace desktop
