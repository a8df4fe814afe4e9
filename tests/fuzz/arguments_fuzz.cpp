// The desktop program's command line and environment: --help and
// --version, the screensaver's window (--window-id, --root,
// XSCREENSAVER_WINDOW), the Windows saver's arguments, and the settings
// (STARFIELD_*, TERM and its kin). The input is NUL-separated: arguments,
// then after an empty one NAME=value pairs of the environment. The
// promises: an accepted window id is the number written (decimal, or
// hexadecimal after 0x) and a refused one names what was given; a refused
// setting names the variable, and otherwise every setting is in its range.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "desktop/loop/command_line.h"
#include "desktop/loop/settings.h"
#include "desktop/saver/saver_target.h"
#include "desktop/win32/saver_arguments.h"
#include "fuzz_check.h"

namespace {

// The number `text` writes as an X or Windows tool writes a window: decimal
// digits, or hexadecimal after 0x, within `max`; false for anything else.
bool window_number(const std::string& text, unsigned long long max, unsigned long long& n) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty()) return false;
    n = 0;
    for (const char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        if (n > (max - static_cast<unsigned>(d)) / (hex ? 16 : 10)) return false;
        n = n * (hex ? 16 : 10) + static_cast<unsigned>(d);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments{"starfield"};
    std::map<std::string, std::string> environment;
    bool in_environment = false;
    std::string field;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\0') {
            field += static_cast<char>(data[i]);
            continue;
        }
        if (!in_environment && field.empty()) {
            in_environment = true;
        } else if (!in_environment) {
            arguments.push_back(field);
        } else if (const size_t equals = field.find('='); equals != std::string::npos) {
            environment[field.substr(0, equals)] = field.substr(equals + 1);
        }
        field.clear();
    }
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(arguments.size());
    const auto lookup = [&environment](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    };

    const desktop::Request request = desktop::read_request(argc, argv.data());
    FUZZ_CHECK(request == desktop::Request::run || request == desktop::Request::help ||
                   request == desktop::Request::version,
               "the request is one of three");

    std::string error;
    const desktop::SaverTarget target =
        desktop::find_saver_target(argc, argv.data(), lookup, error);
    if (error.empty() && target.wanted && !target.root) {
        unsigned long long id = 0;
        FUZZ_CHECK(window_number(target.given, ~0ul, id) && id == target.id,
                   "a window taken is the number written");
    }
    if (!error.empty())
        FUZZ_CHECK(plain_line(error), "a refused window is named in one plain line");

    desktop::SaverRequest saver;
    error.clear();
    if (desktop::read_saver_request(argc, argv.data(), saver, error)) {
        FUZZ_CHECK(error.empty(), "an accepted saver request has no message");
        if (saver.mode == desktop::SaverMode::preview) {
            unsigned long long window = 0;
            FUZZ_CHECK(
                window_number(saver.window_text, UINTPTR_MAX, window) && window == saver.window,
                "a preview's window is the number written");
        }
    } else {
        FUZZ_CHECK(!error.empty() && plain_line(error),
                   "a refused saver request has one plain line");
    }

    error.clear();
    const desktop::Settings settings = desktop::read_settings(lookup, error);
    if (error.empty()) {
        FUZZ_CHECK(settings.frames_per_second == 0 ||
                       (settings.frames_per_second >= desktop::MIN_FRAMES_PER_SECOND &&
                        settings.frames_per_second <= desktop::MAX_FRAMES_PER_SECOND),
                   "the speed is 0 or in range");
    } else {
        bool named = false;
        for (const auto& [name, value] : environment)
            if (name.starts_with("STARFIELD_") && error.starts_with(name + "=")) named = true;
        FUZZ_CHECK(named, "a refused setting is named with its value");
        FUZZ_CHECK(plain_line(error), "a refused setting is one plain line");
    }
    return 0;
}
