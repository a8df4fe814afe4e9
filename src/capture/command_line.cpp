/*
 * Turns the argument list into an Options for a run, or into an Answer that ends the tool without
 * one. CLI11 stores values straight into the options and checks each one's range; rules that span
 * several options are checked after the parse. Both kinds of refusal are thrown as CLI11 parse
 * errors, so they meet in one handler and come out as one line with the usage status. Nothing is
 * printed here: the caller prints the texts in the Answer.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>
#include <utility>

#include "front_end/message_text.h"

namespace capture {

std::optional<Answer> read_command_line(int argc, const char* const* argv, Options& o) {
    CLI::App app{
        "Runs the starfield demo headless and writes its frames.\n"
        "A keystroke arrives during the last frame, so exactly --frames frames are drawn.",
        "starfield-capture"};
    app.set_version_flag("--version", std::string("starfield-capture ") + STARFIELD_VERSION);
    // The time is taken as text first and converted after the parse, so that o.clock stays empty
    // when the option is not given.
    std::string clock_text;
    app.add_option("--clock", clock_text,
                   "Time of day that seeds the run, HH:MM:SS.hh (default: now, printed to stderr)");
    // Options not given keep the defaults from Options, here 1. The lower bound of 1 makes sure
    // there is a last frame for the key to arrive in.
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

    Answer answer;
    // These catch what CLI11 would otherwise print itself.
    std::ostringstream out, error;
    try {
        // A refusal can come after some options are stored, so `o` is to be used only when nullopt
        // is returned.
        app.parse(argc, argv);
        if (!clock_text.empty()) {
            TimeOfDay clock{};
            // `o` must come in without a clock: the test that follows knows a bad text by the
            // clock still being empty.
            if (parse_time_of_day(clock_text.data(), clock_text.size(), clock)) o.clock = clock;
            if (!o.clock)
                throw CLI::ValidationError("--clock",
                                           "'" + clock_text + "' is not a time HH:MM:SS.hh");
        }
        // References to the paths just read, used by both checks below; the order here is the
        // order in which a message names two options.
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
        // Remembers the first option that was given '-'. With --rgb - and --png -, the message
        // names --png and then --rgb, whatever their order on the command line.
        for (const auto& [option, path] : outputs) {
            if (path != "-") continue;
            if (on_stdout != nullptr)
                throw CLI::ValidationError(std::string(on_stdout) + " and " + option +
                                           " both write to standard output ('-'); give a file "
                                           "to one of them");
            on_stdout = option;
        }
        // Equal values are allowed and leave just the last frame. As --frames defaults to 1,
        // --from 2 alone is refused.
        if (o.from > o.frames)
            throw CLI::ValidationError("--from", "frame " + std::to_string(o.from) +
                                                     " is after the last frame, " +
                                                     std::to_string(o.frames));
        return std::nullopt;
    } catch (const CLI::CallForHelp& e) {
        // Help and version are parse errors to CLI11 too, so their handlers have to stand before
        // the general one. exit() writes the text to `out` and returns 0.
        answer.status = app.exit(e, out, error);
    } catch (const CLI::CallForVersion& e) {
        answer.status = app.exit(e, out, error);
    } catch (const CLI::ParseError& e) {
        // CLI11 names the arguments it refuses as they were given.
        answer.status = EXIT_USAGE;
        answer.error =
            "starfield-capture: " + front_end::shown_in_message(e.what()) + " (try --help)";
        return answer;
    }
    answer.out = out.str();
    return answer;
}

}  // namespace capture
