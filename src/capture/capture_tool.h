// starfield-capture as a function, so that a test build can give it a
// clock of its own.
#pragma once

#include "progress.h"

namespace capture {

// The whole tool on its command line (argv[0] the program, as main gets
// it): runs the demo headless and writes the outputs asked for, with the
// progress line reading `clock`. Returns the exit status: 0 after a run
// whose outputs are all in place, 1 when one cannot be written (none then
// left in place), 2 for a command line it cannot take.
int capture_main(int argc, char** argv, const Clock& clock);

}  // namespace capture
