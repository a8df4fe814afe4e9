/*
 * Connects the loop's Console calls to the process's signals and terminal in desktop/tty; the
 * class has no fields, so it keeps no state between calls.
 */
#include "posix_console.h"

#include "desktop/tty/signals.h"
#include "desktop/tty/terminal.h"
#include "desktop/tty/terminal_keyboard.h"

namespace desktop {

int PosixConsole::stop_status() {
    const int signal_number = signals::terminating_signal();
    // SIGTERM, 15, gives 143; 0 lets the loop go on.
    return signal_number ? 128 + signal_number : 0;
}

bool PosixConsole::take_interrupt() { return signals::take_interrupt(); }

bool PosixConsole::typed_key_waiting() { return terminal::keyboard::input_waiting(); }

void PosixConsole::write_text(char ch) { terminal::write(&ch, 1); }

void PosixConsole::discard_typed_keys() { terminal::keyboard::discard_input(); }

void PosixConsole::give_back() {
    terminal::leave_graphics_screen();
    terminal::keyboard::leave_typed_keys();
    terminal::restore();
}

}  // namespace desktop
