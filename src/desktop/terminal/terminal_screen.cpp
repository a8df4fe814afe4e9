#include "terminal_screen.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "machine_loop.h"
#include "painter.h"
#include "signals.h"
#include "terminal.h"
#include "terminal_input.h"
#include "terminal_keyboard.h"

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

// The terminal as the machine's screen: the frame is painted in one write,
// so a slow terminal holds the machine back and frames drop, rather than
// piling up; a resize is fitted and shown at once.
class TerminalScreen final : public Screen {
  public:
    explicit TerminalScreen(std::unique_ptr<Painter> painter) : painter_(std::move(painter)) {}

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
        painter_->paint(m.video_memory, m.dac, bytes_);
        terminal::write(bytes_.data(), bytes_.size());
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
    std::string bytes_;
};

// How long the terminal has to say how many colours it has. A terminal
// answers at once; over a slow connection the answers come later, and the
// run starts with what the settings say.
constexpr int COLOUR_QUESTION_MS = 150;

// A terminal that cannot move its cursor (TERM=dumb: Emacs' shell, pipes
// dressed as terminals) cannot be the PC's screen. An empty or missing TERM
// is taken as a terminal like any other: it is more often a program that
// forgot to set it than a terminal without cursor addressing.
bool can_move_cursor() {
    const char* term = std::getenv("TERM");
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

// The colour depth to draw with: the settings', or more when they know of
// less than 24-bit colour and the terminal itself says it has more (xterm,
// which says only that it is xterm, draws 24-bit colour). The Linux console
// answers no such question, and images do not use the depth.
ColourDepth colour_depth_to_use(const Settings& settings) {
    const char* term = std::getenv("TERM");
    if (settings.colour_depth == ColourDepth::true_colour ||
        settings.terminal_graphics != TerminalGraphics::symbols ||
        (term != nullptr && std::strcmp(term, "linux") == 0))
        return settings.colour_depth;
    const int colours = terminal::keyboard::ask_colour_count(COLOUR_QUESTION_MS);
    if (colours >= terminal::TRUE_COLOUR_COUNT) return ColourDepth::true_colour;
    if (colours >= 256) return ColourDepth::palette_256;
    return settings.colour_depth;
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

int run_in_terminal(const Settings& given_settings) {
    signals::install();
    if (given_settings.square_pixels) {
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
    Settings settings = given_settings;
    settings.colour_depth = colour_depth_to_use(settings);
    settings.glyphs = glyphs_for_locale(settings.glyphs);
    std::string painter_note;
    TerminalScreen screen(make_painter(settings, painter_note));
    const int status = run_machine(screen, settings);
    if (!painter_note.empty()) std::fprintf(stderr, "starfield: %s\n", painter_note.c_str());
    return status;
}

}  // namespace desktop
