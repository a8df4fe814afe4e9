// starfield-capture: runs the whole demo on the emulated PC with no window
// and no terminal, and writes what it drew.
#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

#include "machine.h"
#include "outputs.h"

namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_OUTPUT = 1;

struct Options {
    std::optional<TimeOfDay> clock;
    uint32_t frames = 1;
    bool ctrl_break = false;
    std::string png, gif, raw, rgb, text;
    int scale = 1;
    bool aspect = false;
    double speed = vga::REFRESH_HZ;
    uint32_t from = 1;
};

// A progress line on stderr when it is a terminal, for runs long enough to
// need one: frames done, frames per second and time left, redrawn a few times
// a second. clear() takes it away; call it before anything else is written
// to stderr.
class Progress {
  public:
    static constexpr std::chrono::milliseconds FIRST_AFTER{1000};
    static constexpr std::chrono::milliseconds REDRAWN_EVERY{250};

    explicit Progress(uint32_t total) : total_(total), shown_(isatty(STDERR_FILENO) != 0) {}
    ~Progress() { clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `frame` frames of the total are done.
    void update(uint32_t frame) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now < next_) return;
        next_ = now + REDRAWN_EVERY;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double frames_per_second = frame / seconds;
        const double seconds_left = (total_ - frame) / frames_per_second;
        char line[160];
        int length = std::snprintf(line, sizeof line,
                                   "starfield-capture: frame %u of %u, %.*f frames/s, %.0f s left",
                                   frame, total_, frames_per_second < 100 ? 1 : 0,
                                   frames_per_second, std::ceil(seconds_left));
        // A line that wrapped could not be taken back by a carriage return.
        winsize size{};
        if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
            length = std::min(length, size.ws_col - 1);
        std::fprintf(stderr, "\r%.*s\033[K", length, line);
        drawn_ = true;
    }

    void clear() {
        if (drawn_) std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }

  private:
    uint32_t total_;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point next_ = start_ + FIRST_AFTER;
};

int run_capture(const Options& o) {
    pc::Machine& m = pc::machine();
    m.reset();
    m.fixed_clock = o.clock;

    // Every output is opened before the run, so that one that cannot be
    // written stops the tool before any work is done; none is put in place
    // under its name before all are complete.
    auto open = [](const std::string& path) {
        return path.empty() ? nullptr : std::make_unique<capture::OutputFile>(path);
    };
    std::unique_ptr<capture::GifWriter> gif;
    if (!o.gif.empty()) gif = std::make_unique<capture::GifWriter>(o.gif, o.speed);
    const auto rgb = open(o.rgb), raw = open(o.raw), png = open(o.png), text = open(o.text);

    Progress progress(o.frames);
    std::optional<uint8_t> exit_code;
    try {
        exit_code = pc::run_demo(m, [&](pc::Machine& machine) {
            const uint32_t frame = machine.frames_drawn;
            if (frame >= o.from) {
                if (gif) gif->add_frame(machine.video_memory, machine.dac);
                if (rgb) capture::write_rgb_frame(*rgb, machine.video_memory, machine.dac);
            }
            if (frame == o.frames) {
                if (raw) capture::write_raw(*raw, machine.video_memory, machine.dac);
                if (png) {
                    const int width = o.aspect ? vga::PIXEL_ASPECT_WIDTH * o.scale : o.scale;
                    const int height = o.aspect ? vga::PIXEL_ASPECT_HEIGHT * o.scale : o.scale;
                    capture::write_png(*png, machine.video_memory, machine.dac, width, height);
                }
            }
            progress.update(frame);
            if (frame == o.frames) {
                if (o.ctrl_break)
                    machine.press_ctrl_break();
                else
                    machine.press_key(pc::ENTER_KEYSTROKE);
            }
            return true;
        });
        progress.clear();
        if (text) capture::write_text(*text, m);
        if (gif) gif->finish();
        capture::commit_all(
            {gif ? &gif->file() : nullptr, rgb.get(), raw.get(), png.get(), text.get()});
    } catch (const capture::OutputError& e) {
        progress.clear();
        std::fprintf(stderr, "starfield-capture: %s\n", e.message.c_str());
        return EXIT_OUTPUT;
    }
    if (exit_code)
        std::fprintf(stderr, "starfield-capture: the demo's exit code: %u\n", *exit_code);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Runs the starfield demo headless and writes its frames.\n"
        "A keystroke arrives during the last frame, so exactly --frames frames are drawn.",
        "starfield-capture"};
    app.set_version_flag("--version", std::string("starfield-capture ") + STARFIELD_VERSION);
    Options o;
    std::string clock_text;
    app.add_option("--clock", clock_text,
                   "Time of day that seeds the run, HH:MM:SS.hh (default: now, printed to stderr)");
    app.add_option("--frames", o.frames, "Frames to draw; the key arrives during the last")
        ->check(CLI::Range(1u, 100000000u));
    app.add_flag("--break", o.ctrl_break, "Make the last frame's keystroke a Ctrl-Break");
    app.add_option("--png", o.png, "Write the last frame as an indexed PNG ('-' for stdout)");
    app.add_option("--scale", o.scale, "Enlarge the PNG by whole pixels")->check(CLI::Range(1, 16));
    app.add_flag("--aspect", o.aspect, "Write the PNG at 4:3, each pixel a 5 x 6 block");
    app.add_option("--gif", o.gif, "Write the frames as a looping GIF ('-' for stdout)");
    app.add_option("--speed", o.speed, "Frames per second of the GIF's playback")
        ->check(CLI::Range(0.01, 10000.0));
    app.add_option("--from", o.from, "First frame of the GIF and rgb outputs")
        ->check(CLI::Range(1u, 100000000u));
    app.add_option("--raw", o.raw,
                   "Write the 65,536 window bytes and 768 DAC levels after the last frame ('-' "
                   "for stdout)");
    app.add_option("--rgb", o.rgb, "Write every frame as 320 x 200 rgb24 ('-' for stdout)");
    app.add_option("--text", o.text,
                   "Write the text screen after the run, a line per row ('-' for stdout)");

    try {
        app.parse(argc, argv);
        if (!clock_text.empty()) {
            TimeOfDay clock{};
            if (parse_time_of_day(clock_text.data(), clock_text.size(), clock)) o.clock = clock;
            if (!o.clock)
                throw CLI::ValidationError("--clock",
                                           "'" + clock_text + "' is not a time HH:MM:SS.hh");
        }
        const std::pair<const char*, const std::string&> outputs[] = {{"--png", o.png},
                                                                      {"--gif", o.gif},
                                                                      {"--raw", o.raw},
                                                                      {"--rgb", o.rgb},
                                                                      {"--text", o.text}};
        if (std::all_of(std::begin(outputs), std::end(outputs),
                        [](const auto& output) { return output.second.empty(); }))
            throw CLI::ValidationError(
                "no output asked for: give one or more of --png, --gif, --raw, --rgb, --text");
        // One stream cannot carry two outputs that a reader could take apart.
        const char* on_stdout = nullptr;
        for (const auto& [option, path] : outputs) {
            if (path != "-") continue;
            if (on_stdout != nullptr)
                throw CLI::ValidationError(std::string(on_stdout) + " and " + option +
                                           " both write to standard output ('-'); give a file "
                                           "to one of them");
            on_stdout = option;
        }
        if (o.from > o.frames)
            throw CLI::ValidationError("--from", "frame " + std::to_string(o.from) +
                                                     " is after the last frame, " +
                                                     std::to_string(o.frames));
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "starfield-capture: %s (try --help)\n", e.what());
        return EXIT_USAGE;
    }

    // A reader that goes away (a pipe or FIFO closed early) is a write error
    // like any other, so that the run stops cleanly and leaves no temporary
    // file behind, rather than a signal that ends the tool where it stands.
    std::signal(SIGPIPE, SIG_IGN);
    if (!o.clock) {
        o.clock = pc::machine().time_of_day();
        char clock[TIME_OF_DAY_TEXT_BYTES];
        format_time_of_day(*o.clock, clock);
        std::fprintf(stderr, "starfield-capture: --clock %s\n", clock);
    }
    try {
        return run_capture(o);
    } catch (const capture::OutputError& e) {
        std::fprintf(stderr, "starfield-capture: %s\n", e.message.c_str());
        return EXIT_OUTPUT;
    }
}
