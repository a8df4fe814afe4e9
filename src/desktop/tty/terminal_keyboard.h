// The controlling terminal as the PC's second keyboard: a typed byte is a
// keystroke, left unread for the next program where it is harmless; and
// the one round of questions this program asks the terminal, whose answers
// must never pass for keys. Over terminal.h's descriptor.
#pragma once

#include "terminal_input.h"

namespace desktop::terminal::keyboard {

// Whether a typed byte waits. Answers to ask_terminal() that come late
// are read and dropped here, and are no keystroke.
bool input_waiting();
// Discards typed bytes not yet taken.
void discard_input();

// Blocks until a byte is typed (only when `watch_input`; the byte stays
// untaken, so a caller that has seen it stops watching; a terminal's late
// answer may wake it too, so the caller asks input_waiting()), until
// `other_fd` (when not -1) is readable, until a handled signal arrives
// (signals::wake_fd()), or for timeout_ms (-1: no limit).
enum class Wakeup { typed, other, woken, timed_out };
Wakeup wait(bool watch_input, int timeout_ms, int other_fd = -1);

// Asks the terminal, in run mode and before the graphics screen, in one
// round trip, how many colours its text can have, whether it shows sixel
// graphics and whether it knows synchronized output; what it says within
// timeout_ms is the answer (a terminal that says nothing in time, nothing).
// Nothing of the questions or answers reaches the screen or the next
// program; answers that come later are dropped as they arrive. Bytes typed
// meanwhile are a keystroke, as any other. Call at most once.
TerminalAnswers ask_terminal(int timeout_ms);

// At the end of run mode, before terminal::restore(): what was typed and
// not taken is sorted, and only plain keys (characters, Enter, Backspace)
// are left for the next program, as DOS leaves the key; an Escape, escape
// sequences (arrows, function keys, Alt+key) and other control characters
// are read and dropped, so that they do not join the shell's next command.
// Leaving a key needs the kernel to let a process push input back
// (TIOCSTI); where it does not, none is left.
void leave_typed_keys();

}  // namespace desktop::terminal::keyboard
