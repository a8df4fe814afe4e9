// What bytes read from a terminal hold: typed keys and the terminal's own
// answers, told apart piece by piece. Plain code over bytes: no terminal is
// touched here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace desktop::terminal {

// A terminal that says it has 24-bit colour has this many.
constexpr int TRUE_COLOUR_COUNT = 1 << 24;

// What bytes read from the terminal hold, piece by piece.
enum class InputKind {
    character,          // a printable character, UTF-8 included
    editing_key,        // Enter or Backspace
    control,            // any other control character, or a byte that is no character
    key_sequence,       // an Escape or an escape sequence: arrows, function keys, Alt+key
    answer,             // a terminal's string answer (DCS, OSC, ...)
    device_attributes,  // the answer to a primary device attributes request
    mode_report,        // the answer to a mode request (DECRQM): CSI ... $ y
    incomplete,         // the bytes end inside a piece: the rest may be on its way
};
struct InputPiece {
    InputKind kind;
    std::size_t length;
};
// The first piece of `bytes`, which is not empty.
InputPiece first_input_piece(std::string_view bytes);
// The pieces of `typed` that are harmless at a shell's prompt, in order:
// characters, Enter and Backspace. An incomplete piece at the end is dropped.
std::string keys_to_leave(std::string_view typed);
// The colour count an answer (a whole piece of kind `answer`) gives:
// DECRQSS of a 24-bit foreground colour kept as such gives 16777216, an
// XTGETTCAP answer for `colors` its number; 0 for any other answer.
int colour_count_in_answer(std::string_view answer);
// Whether primary device attributes (a whole piece of kind
// `device_attributes`) say the terminal shows sixel graphics: a terminal of
// the VT220's family or later (first parameter 62 or more) listing the
// attribute 4. Earlier classes give their options as a bit mask, where 4
// is another thing.
bool sixel_in_device_attributes(std::string_view answer);
// The mode whose state a report (a whole piece of kind `mode_report`) gives,
// and that state: 0 not known, 1 set, 2 reset, 3 always set, 4 always
// reset. {-1, 0} for a report that cannot be read.
struct ModeReport {
    int mode = -1, state = 0;
};
ModeReport mode_in_report(std::string_view answer);

// The synchronized output mode: between its set and its reset the terminal
// shows nothing of what it is sent, then all of it at once.
constexpr int SYNCHRONIZED_OUTPUT_MODE = 2026;

// What a terminal said of itself in answer to the start-up's questions;
// nothing, where it did not answer in time.
struct TerminalAnswers {
    int colour_count = 0;              // 0: not said
    bool sixel = false;                // its device attributes include sixel
    bool synchronized_output = false;  // it knows SYNCHRONIZED_OUTPUT_MODE
    bool operator==(const TerminalAnswers&) const = default;
};
// Adds what `piece` (a whole piece of kind `kind`) says to `answers`; a
// piece that is no answer adds nothing.
void take_answer(std::string_view piece, InputKind kind, TerminalAnswers& answers);

}  // namespace desktop::terminal
