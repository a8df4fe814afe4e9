// starfield-capture's command line, NUL-separated arguments. The promises:
// a run is asked only with an output, its numbers in their ranges, the GIF's
// first frame not after the last, at most one output on stdout, and a clock
// a clock shows; anything else is an answer: 0 with the help or version to
// print, or 2 with one plain line that says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/command_line.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments{"starfield-capture"};
    std::string field;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\0') {
            field += static_cast<char>(data[i]);
        } else {
            arguments.push_back(field);
            field.clear();
        }
    }
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    capture::Options o;
    const std::optional<capture::Answer> answer =
        capture::read_command_line(static_cast<int>(arguments.size()), argv.data(), o);
    if (answer) {
        if (answer->status == 0) {
            FUZZ_CHECK(!answer->out.empty() && answer->error.empty(),
                       "help and the version are printed on stdout");
        } else {
            FUZZ_CHECK(answer->status == capture::EXIT_USAGE, "a refusal exits with 2");
            FUZZ_CHECK(answer->out.empty() && answer->error.starts_with("starfield-capture: ") &&
                           plain_line(answer->error),
                       "a refusal is one plain line on stderr");
        }
        return 0;
    }
    const std::string* outputs[] = {&o.png, &o.gif, &o.raw, &o.rgb, &o.text};
    int asked = 0, on_stdout = 0;
    for (const std::string* output : outputs) {
        asked += !output->empty();
        on_stdout += *output == "-";
    }
    FUZZ_CHECK(asked >= 1 && on_stdout <= 1, "a run has an output, and stdout carries one at most");
    FUZZ_CHECK(o.frames >= 1 && o.frames <= 100000000 && o.from >= 1 && o.from <= o.frames,
               "the frames are 1 to 100,000,000, the first of the GIF's not after the last");
    FUZZ_CHECK(o.scale >= 1 && o.scale <= 16 && o.speed >= 0.01 && o.speed <= 10000.0,
               "the scale is 1 to 16, the speed 0.01 to 10,000");
    if (o.clock)
        FUZZ_CHECK(o.clock->hours < 24 && o.clock->minutes < 60 && o.clock->seconds < 60 &&
                       o.clock->hundredths < 100,
                   "a clock taken is one a clock shows");
    return 0;
}
