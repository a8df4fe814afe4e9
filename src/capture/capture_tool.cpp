#include "capture_tool.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "command_line.h"
#include "emulated_pc/host/machine.h"
#include "outputs.h"

namespace capture {

namespace {

constexpr int EXIT_OUTPUT = 1;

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
    if (const std::optional<Answer> answer = read_command_line(argc, argv, o)) {
        std::fputs(answer->out.c_str(), stdout);
        if (!answer->error.empty()) std::fprintf(stderr, "%s\n", answer->error.c_str());
        return answer->status;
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
