#include "terminal_screen.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/loop/machine_loop.h"
#include "desktop/loop/posix_console.h"
#include "desktop/tty/signals.h"
#include "desktop/tty/terminal.h"
#include "desktop/tty/terminal_input.h"
#include "desktop/tty/terminal_keyboard.h"
#include "painter.h"
#include "terminal_capabilities.h"

namespace desktop {

namespace {

CellGrid current_grid() {
    CellGrid grid;
    terminal::WindowSize size;
    if (terminal::window_size(size)) {
        grid.columns = size.columns;
        grid.rows = size.rows;
        if (size.width_px > 0 && size.height_px > 0) {
            grid.cell_width_px = size.width_px / size.columns;
            grid.cell_height_px = size.height_px / size.rows;
        }
    }
    return grid;
}

// Around a frame where the terminal knows synchronized output: it shows
// the frame once all of it has come.
constexpr std::string_view BEGIN_FRAME = "\033[?2026h";
constexpr std::string_view END_FRAME = "\033[?2026l";

// The terminal as the machine's screen: the frame is painted in one write,
// so a slow terminal holds the machine back and frames drop, rather than
// piling up; a resize is fitted and shown at once.
class TerminalScreen final : public Screen {
  public:
    TerminalScreen(std::unique_ptr<Painter> painter, bool synchronized_output)
        : painter_(std::move(painter)), synchronized_output_(synchronized_output) {}

    void mode_set(const pc::Machine& m) override {
        if (vga::is_text_mode(m.mode)) {
            terminal::leave_graphics_screen();
            terminal::clear_screen();
        } else {
            terminal::enter_graphics_screen(painter_->leave_sequence());
            painter_->resize(current_grid());
        }
    }

    void show(const pc::Machine& m) override {
        bytes_.clear();
        if (synchronized_output_) bytes_ = BEGIN_FRAME;
        const size_t begun = bytes_.size();
        painter_->paint(m.video_memory, m.dac, bytes_);
        if (bytes_.size() == begun) return;  // nothing changed
        if (synchronized_output_) bytes_ += END_FRAME;
        terminal::write(bytes_.data(), bytes_.size());
    }

    // The terminal is the screen's input as well as the console's.
    void wait(int timeout_ms, bool watch_terminal) override {
        terminal::keyboard::wait(watch_terminal, timeout_ms);
    }

    // After SIGWINCH or a resume: the picture fitted to the terminal anew,
    // to be drawn whole.
    bool take_input(pc::Machine&) override {
        if (!signals::take_redraw()) return false;
        painter_->resize(current_grid());
        return true;
    }

  private:
    std::unique_ptr<Painter> painter_;
    bool synchronized_output_;
    std::string bytes_;
};

// How long the terminal has to answer the start-up's questions. A terminal
// answers at once; over a slow connection the answers come later, and the
// run starts with what the settings say.
constexpr int QUESTIONS_MS = 150;

// A terminal that cannot move its cursor (TERM=dumb: Emacs' shell, pipes
// dressed as terminals) cannot be the PC's screen. An empty or missing TERM
// is taken as a terminal like any other: it is more often a program that
// forgot to set it than a terminal without cursor addressing.
bool can_move_cursor() {
    const char* term = std::getenv("TERM");
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

// The settings' glyphs where the locale's character set is UTF-8; one
// coloured space a cell where it is not, since block elements written as
// UTF-8 show as garbage there.
Glyphs glyphs_for_locale(Glyphs glyphs) {
    std::setlocale(LC_CTYPE, "");
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, "C");
    return utf8 ? glyphs : Glyphs::spaces;
}

}  // namespace

int run_in_terminal(const Settings& settings) {
    signals::install();
    if (settings.square_pixels) {
        std::fprintf(stderr,
                     "starfield: STARFIELD_ASPECT=square works in a window only; the terminal "
                     "shows the picture at 4:3\n");
        return 2;
    }
    if (!terminal::open()) {
        std::fprintf(stderr,
                     "starfield: no screen to show the demo on: no display is named (DISPLAY, "
                     "WAYLAND_DISPLAY, SDL_VIDEODRIVER) and there is no terminal\n");
        return 1;
    }
    if (!can_move_cursor()) {
        std::fprintf(stderr,
                     "starfield: this terminal (TERM=dumb) cannot move its cursor, so it cannot "
                     "show the demo; a display would (DISPLAY, WAYLAND_DISPLAY or "
                     "SDL_VIDEODRIVER)\n");
        return 1;
    }
    terminal::enter_run_mode();
    const terminal::TerminalAnswers answers = worth_asking_terminal(settings)
                                                  ? terminal::keyboard::ask_terminal(QUESTIONS_MS)
                                                  : terminal::TerminalAnswers{};
    const TerminalCapabilities capabilities = decide_capabilities(settings, answers);
    const PainterCapabilities painter_capabilities{capabilities.graphics, capabilities.colour_depth,
                                                   glyphs_for_locale(settings.glyphs)};
    std::string painter_note;
    TerminalScreen screen(make_painter(painter_capabilities, painter_note),
                          capabilities.synchronized_output);
    PosixConsole console;
    const int status = run_machine(screen, console, settings);
    if (!painter_note.empty()) std::fprintf(stderr, "starfield: %s\n", painter_note.c_str());
    return status;
}

}  // namespace desktop
