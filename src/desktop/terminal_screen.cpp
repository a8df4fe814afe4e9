#include "terminal_screen.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "frame_scheduler.h"
#include "machine.h"
#include "terminal.h"
#include "terminal_picture.h"

namespace desktop {

namespace {

double now_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<Painter> make_painter(const Settings& settings) {
    switch (settings.terminal_graphics) {
        case TerminalGraphics::kitty:
            return make_kitty_painter();
        case TerminalGraphics::sixel:
            return make_sixel_painter();
        case TerminalGraphics::symbols:
            break;
    }
    return make_symbol_painter(settings.colour_depth, settings.glyphs);
}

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

// The machine's end of frame with the terminal as its screen: the frame is
// painted when the display is due (one write, so a slow terminal holds the
// machine back and frames drop, rather than piling up), a typed byte is a
// keystroke, and the wait for the next frame sleeps on the terminal.
class TerminalShell {
  public:
    explicit TerminalShell(const Settings& settings)
        : painter_(make_painter(settings)), scheduler_(settings.frames_per_second, 0, now_s()) {}

    void mode_set(const pc::Machine& m) {
        if (vga::is_text_mode(m.mode)) {
            terminal::leave_graphics_screen();
            terminal::clear_screen();
        } else {
            terminal::enter_graphics_screen(painter_->leave_sequence());
            painter_->resize(current_grid());
        }
    }

    // False when a signal ends the run.
    bool end_of_frame(pc::Machine& m) {
        using terminal::pending_signals;
        const FrameScheduler::Decision decision = scheduler_.frame_done(now_s());
        refit_if_asked();
        if (decision.show) show(m);
        for (;;) {
            if (pending_signals.terminate) return false;
            if (pending_signals.interrupt) {
                pending_signals.interrupt = 0;
                m.press_ctrl_break();
            }
            if (!terminal_key_taken_ && terminal::input_waiting())
                terminal_key_taken_ = m.press_key(pc::ENTER_KEYSTROKE);
            const double left_s = decision.resume_at - now_s();
            const int wait_ms = left_s > 0 ? static_cast<int>(left_s * 1000) : 0;
            if (m.key_available() || wait_ms == 0) break;
            terminal::wait(!terminal_key_taken_, wait_ms);
            // A new size is shown at once, however long the frame.
            if (refit_if_asked()) show(m);
        }
        return true;
    }

  private:
    // After SIGWINCH or a resume: the picture fitted to the terminal anew,
    // to be drawn whole. True when that was asked for.
    bool refit_if_asked() {
        if (!terminal::pending_signals.redraw) return false;
        terminal::pending_signals.redraw = 0;
        painter_->resize(current_grid());
        return true;
    }

    // The frame, in one write.
    void show(const pc::Machine& m) {
        bytes_.clear();
        painter_->paint(m.video_memory, m.dac, bytes_);
        terminal::write(bytes_.data(), bytes_.size());
    }

    std::unique_ptr<Painter> painter_;
    FrameScheduler scheduler_;
    std::string bytes_;
    bool terminal_key_taken_ = false;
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

// The colour depth to draw with: the settings', or more when they know no
// more than 16 colours and the terminal itself says it has more. The Linux
// console answers no such question.
ColourDepth colour_depth_to_use(const Settings& settings) {
    const char* term = std::getenv("TERM");
    if (settings.colour_depth != ColourDepth::ansi_16 ||
        settings.terminal_graphics != TerminalGraphics::symbols ||
        (term != nullptr && std::strcmp(term, "linux") == 0))
        return settings.colour_depth;
    const int colours = terminal::ask_colour_count(COLOUR_QUESTION_MS);
    if (colours >= 1 << 24) return ColourDepth::true_colour;
    if (colours >= 256) return ColourDepth::palette_256;
    return settings.colour_depth;
}

}  // namespace

int run_in_terminal(const Settings& given_settings) {
    terminal::install_signal_handlers();
    if (!terminal::open()) {
        std::fprintf(stderr,
                     "starfield: no screen to show the demo on: no display is named (DISPLAY, "
                     "WAYLAND_DISPLAY) and there is no terminal\n");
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
    std::optional<uint8_t> status;
    {
        TerminalShell shell(settings);
        pc::Machine& m = pc::machine();
        m.reset();
        m.on_mode_set = [&shell](const pc::Machine& machine) { shell.mode_set(machine); };
        m.on_text_output = [](char ch) { terminal::write(&ch, 1); };
        m.on_keyboard_flush = [] { terminal::discard_input(); };
        const double start_s = now_s();
        status =
            pc::run_demo(m, [&shell](pc::Machine& machine) { return shell.end_of_frame(machine); });
        terminal::leave_graphics_screen();
        terminal::restore();
        if (settings.report_frame_rate) {
            const double seconds = now_s() - start_s;
            std::fprintf(stderr, "starfield: %u frames in %.1f s, %.1f frames/s\n", m.frames_drawn,
                         seconds, m.frames_drawn / seconds);
        }
    }
    return status ? *status : 128 + terminal::pending_signals.terminate;
}

}  // namespace desktop
