// What the command line asks of the desktop program beyond a screensaver's
// window (find_saver_target()): the demo itself takes no arguments.
#pragma once

namespace desktop {

// Run the demo (the default), or only answer as a packaged program does.
enum class Request { run, help, version };

// `--help` or `--version` anywhere on the command line, the first of them
// if both; run for anything else, which the demo ignores.
Request read_request(int argc, const char* const* argv);

// What --help writes on stdout: what the program is, its settings from the
// environment, a screensaver's arguments and the exit statuses, in lines of
// at most 80 columns.
extern const char* const USAGE;

}  // namespace desktop
