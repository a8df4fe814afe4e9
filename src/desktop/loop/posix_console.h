// The console of a POSIX process: the controlling terminal, where there is
// one, and the signals (desktop/tty/).
#pragma once

#include "machine_loop.h"

namespace desktop {

// SIGTERM and SIGHUP are stop requests (signals::end_process() then ends
// the process by the signal), SIGINT the interrupt; a byte typed in the
// terminal is a keystroke. Needs signals::install() first, and the terminal
// opened and in run mode where there is one; give_back() hands the terminal
// back as it was found, if it was opened.
class PosixConsole final : public Console {
  public:
    int stop_status() override;
    bool take_interrupt() override;
    bool typed_key_waiting() override;
    void write_text(char ch) override;
    void discard_typed_keys() override;
    void give_back() override;
};

}  // namespace desktop
