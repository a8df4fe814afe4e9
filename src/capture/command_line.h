// starfield-capture's command line, read apart from the run, so that every
// command line can be tried on it without a run or a file written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time_of_day.h"
#include "platform/vga.h"

namespace capture {

constexpr int EXIT_USAGE = 2;

// What a run is asked for.
struct Options {
    std::optional<TimeOfDay> clock;  // none: the time now
    uint32_t frames = 1;
    bool ctrl_break = false;
    std::string png, gif, raw, rgb, text;
    int scale = 1;
    bool aspect = false;
    double speed = vga::REFRESH_HZ;
    uint32_t from = 1;
};

// What the command line says, when it asks for no run: the exit status (0
// after --help or --version, EXIT_USAGE for a command line the tool cannot
// take), and what to print: the help or the version for stdout, or the
// refusal for stderr, one line, its outside text shown without its control
// characters.
struct Answer {
    int status = 0;
    std::string out;
    std::string error;
};

// Reads argv[1] on into `options`; an Answer where it asks for no run.
std::optional<Answer> read_command_line(int argc, const char* const* argv, Options& options);

}  // namespace capture
