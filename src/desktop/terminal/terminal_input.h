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

}  // namespace desktop::terminal
