#include "capture_tool.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "emulated_pc/host/machine.h"
#include "outputs.h"

namespace capture {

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

// The outputs asked for, each open under a temporary name until finish()
// puts it in place; one not asked for is null.
struct Outputs {
    std::unique_ptr<GifWriter> gif;
    std::unique_ptr<OutputFile> rgb, raw, png, text;
};

// Reads the command line into `o`. Returns the exit status when the tool
// is done with it: 0 after --help or --version, printed on stdout;
// EXIT_USAGE after a line on stderr for a command line it cannot take.
// Otherwise nullopt, and `o` holds a clock: without --clock, the time now,
// printed on stderr so that the run can be repeated.
std::optional<int> parse_command_line(int argc, char** argv, Options& o) {
    CLI::App app{
        "Runs the starfield demo headless and writes its frames.\n"
        "A keystroke arrives during the last frame, so exactly --frames frames are drawn.",
        "starfield-capture"};
    app.set_version_flag("--version", std::string("starfield-capture ") + STARFIELD_VERSION);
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

    if (!o.clock) {
        o.clock = pc::machine().time_of_day();
        char clock[TIME_OF_DAY_TEXT_BYTES];
        format_time_of_day(*o.clock, clock);
        std::fprintf(stderr, "starfield-capture: --clock %s\n", clock);
    }
    return std::nullopt;
}

// Opens every output `o` asks for, before the run, so that one that cannot
// be written stops the tool before any work is done. Throws OutputError
// for the first that cannot be opened, leaving none of the temporary files
// of those opened before it.
Outputs open_outputs(const Options& o) {
    auto open = [](const std::string& path) {
        return path.empty() ? nullptr : std::make_unique<OutputFile>(path);
    };
    Outputs outputs;
    if (!o.gif.empty()) outputs.gif = std::make_unique<GifWriter>(o.gif, o.speed);
    outputs.rgb = open(o.rgb);
    outputs.raw = open(o.raw);
    outputs.png = open(o.png);
    outputs.text = open(o.text);
    return outputs;
}

// Runs the demo from power-on at o.clock for o.frames frames, the last
// interrupted by a keystroke (a Ctrl-Break with --break), writing each
// frame's outputs as it is drawn; the progress line reads `clock`. Returns
// the demo's exit code, if it ended with one. Throws OutputError when an
// output cannot be written. The progress line, if drawn, is taken away
// before it returns or throws.
std::optional<uint8_t> run(const Options& o, Outputs& outputs, const Clock& clock) {
    pc::Machine& m = pc::machine();
    m.reset();
    m.fixed_clock = o.clock;
    Progress progress(o.frames, clock);
    return pc::run_demo(m, [&](pc::Machine& machine) {
        const uint32_t frame = machine.frames_drawn;
        if (frame >= o.from) {
            if (outputs.gif) outputs.gif->add_frame(machine.video_memory, machine.dac);
            if (outputs.rgb) write_rgb_frame(*outputs.rgb, machine.video_memory, machine.dac);
        }
        if (frame == o.frames) {
            if (outputs.raw) write_raw(*outputs.raw, machine.video_memory, machine.dac);
            if (outputs.png) {
                const int width = o.aspect ? vga::PIXEL_ASPECT_WIDTH * o.scale : o.scale;
                const int height = o.aspect ? vga::PIXEL_ASPECT_HEIGHT * o.scale : o.scale;
                write_png(*outputs.png, machine.video_memory, machine.dac, width, height);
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
}

// After run(): writes the text screen the run left, completes the GIF, and
// puts every output in place under its name, all or none; then reports the
// demo's `exit_code` on stderr. Throws OutputError when an output cannot be
// written or put in place.
void finish(Outputs& outputs, std::optional<uint8_t> exit_code) {
    if (outputs.text) write_text(*outputs.text, pc::machine());
    if (outputs.gif) outputs.gif->finish();
    commit_all({outputs.gif ? &outputs.gif->file() : nullptr, outputs.rgb.get(), outputs.raw.get(),
                outputs.png.get(), outputs.text.get()});
    if (exit_code)
        std::fprintf(stderr, "starfield-capture: the demo's exit code: %u\n", *exit_code);
}

}  // namespace

int capture_main(int argc, char** argv, const Clock& clock) {
    Options options;
    if (const std::optional<int> status = parse_command_line(argc, argv, options)) return *status;

    // A reader that goes away (a pipe or FIFO closed early) is a write error
    // like any other, so that the run stops cleanly and leaves no temporary
    // file behind, rather than a signal that ends the tool where it stands.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        Outputs outputs = open_outputs(options);
        finish(outputs, run(options, outputs, clock));
        return 0;
    } catch (const OutputError& e) {
        std::fprintf(stderr, "starfield-capture: %s\n", e.message.c_str());
        return EXIT_OUTPUT;
    }
}

}  // namespace capture
