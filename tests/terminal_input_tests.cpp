/*
 * Checks how bytes from a terminal are told apart: typed characters, editing keys, control bytes,
 * key sequences and the terminal's answers to queries. first_input_piece() classifies and measures
 * the piece at the front of the input, keys_to_leave() reduces a whole input to its plain keys,
 * and colour_count_in_answer() reads a number of colours out of one answer. Each test is a table
 * of byte strings with the results expected.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "terminal_input.h"

namespace {

using desktop::terminal::colour_count_in_answer;
using desktop::terminal::first_input_piece;
using desktop::terminal::InputKind;
using desktop::terminal::keys_to_leave;

// Lets a failed comparison print a word instead of a number. The switch has no default, so a
// compiler can warn when a new InputKind has no case here.
const char* kind_name(InputKind kind) {
    switch (kind) {
        case InputKind::character:
            return "character";
        case InputKind::editing_key:
            return "editing_key";
        case InputKind::control:
            return "control";
        case InputKind::key_sequence:
            return "key_sequence";
        case InputKind::answer:
            return "answer";
        case InputKind::device_attributes:
            return "device_attributes";
        case InputKind::incomplete:
            return "incomplete";
    }
    return "?";
}

// The length covers the first piece alone, and what follows is left for the next call: the 26
// bytes of the long answer include its two-byte terminator but not the q. An incomplete piece
// takes in all the bytes there are. A new Escape ends an unfinished sequence and is not counted,
// so ESC [ 1 before another Escape gives 3.
TEST(TerminalInput, FirstPieceOfWhatATerminalSends) {
    struct Case {
        std::string_view bytes;
        InputKind kind;
        size_t length;
    };
    const Case cases[] = {
        {"qw", InputKind::character, 1},
        {"\xc3\xa9x", InputKind::character, 2},         // é
        {"\xe2\x82\xac", InputKind::character, 3},      // €
        {"\xf0\x9f\x98\x80", InputKind::character, 4},  // an emoji
        {"\xe2\x82", InputKind::incomplete, 2},         // the rest still coming
        {"\xc3q", InputKind::control, 1},               // a lead byte without its tail
        {"\x80q", InputKind::control, 1},               // a stray continuation byte
        {"\n", InputKind::editing_key, 1},
        {"\r", InputKind::editing_key, 1},
        {"\x7f", InputKind::editing_key, 1},
        {"\x04", InputKind::control, 1},  // Ctrl-D
        {"\t", InputKind::control, 1},
        {"\x1b", InputKind::incomplete, 1},  // Escape, or a sequence's start
        {"\x1b[", InputKind::incomplete, 2},
        {"\x1b[1;5", InputKind::incomplete, 5},
        {"\x1b[Aq", InputKind::key_sequence, 3},    // Up
        {"\x1b[15~", InputKind::key_sequence, 5},   // F5
        {"\x1b[1;5C", InputKind::key_sequence, 6},  // Ctrl+Right
        {"\x1b[200~", InputKind::key_sequence, 6},  // a paste's start
        {"\x1bOP", InputKind::key_sequence, 3},     // F1
        {"\x1bO", InputKind::incomplete, 2},
        {"\x1bx", InputKind::key_sequence, 2},         // Alt+x
        {"\x1b\xc3\xa9", InputKind::key_sequence, 3},  // Alt+é
        {"\x1b\x1b[A", InputKind::key_sequence, 1},    // Escape, then Up
        {"\x1b[1\x1b[A", InputKind::key_sequence, 3},  // cut short by the next Escape
        {"\x1b[?1;2c", InputKind::device_attributes, 7},
        {"\x1b[?62;4;22cq", InputKind::device_attributes, 11},
        {"\x1b[>1;2c", InputKind::key_sequence, 7},  // not the primary attributes
        {"\x1bP1+r636f6c6f7273=323536\x1b\\q", InputKind::answer, 26},
        {"\x1bP1$r0m\x1b", InputKind::incomplete, 8},    // ST half there
        {"\x1bP0+r\x1b[A", InputKind::answer, 5},        // an Escape cuts a string short
        {"\x1b]11;rgb:0/0/0\a", InputKind::answer, 15},  // OSC ended by BEL
    };
    for (const Case& c : cases) {
        // PrintToString() escapes the control bytes, which would otherwise act on the terminal
        // that shows the failure.
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const auto piece = first_input_piece(c.bytes);
        EXPECT_STREQ(kind_name(piece.kind), kind_name(c.kind));
        EXPECT_EQ(piece.length, c.length);
    }
}

// Characters and editing keys stay, byte for byte; control bytes, sequences and an incomplete tail
// go. With Up, q, Down typed, the three bytes on either side are dropped and q is left.
TEST(TerminalInput, OnlyPlainKeysAreLeft) {
    struct Case {
        std::string_view typed, left;
    };
    const Case cases[] = {
        {"q", "q"},
        {"\xc3\xa9", "\xc3\xa9"},
        {"\n", "\n"},
        {"\x1b", ""},
        {"\x1b[A", ""},
        {"\x1bOQ", ""},
        {"\x1b[15~", ""},
        {"\x1bx", ""},
        {"\x04", ""},
        {"\t", ""},
        {"\x1b[Aq\x1b[B", "q"},
        {"ab\x7f", "ab\x7f"},
        {"q\x1b[1;", "q"},  // a sequence that never ended
        {"q\xe2\x82", "q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.typed)));
        EXPECT_EQ(keys_to_leave(c.typed), c.left);
    }
}

// 0 stands for an answer that gives no usable count. In the first form the value is the count's
// decimal digits as hex character codes: 3136 is 1 and 6, so 16. In the second a colour set by
// 38;2, with colons or semicolons, means 2^24 colours, and one set by 38;5 means 256.
TEST(TerminalInput, ColourCountFromAnswers) {
    struct Case {
        std::string_view answer;
        int colours;
    };
    const Case cases[] = {
        {"\x1bP1+r636f6c6f7273=323536\x1b\\", 256},
        {"\x1bP1+r636F6C6F7273=3136\x1b\\", 16},
        {"\x1bP1+r636f6c6f7273=3136373737323136\x1b\\", 16777216},
        {"\x1bP1+r636f6c6f7273=323536\a", 256},
        {"\x1bP0+r636f6c6f7273\x1b\\", 0},       // not known
        {"\x1bP1+r5463=\x1b\\", 0},              // another capability
        {"\x1bP1+r636f6c6f7273=32x5\x1b\\", 0},  // not hex
        {"\x1bP1+r636f6c6f7273=2d31\x1b\\", 0},  // -1
        {"\x1bP1$r0;38:2::1:2:3m\x1b\\", 16777216},
        {"\x1bP1$r0;38;2;1;2;3m\x1b\\", 16777216},
        {"\x1bP1$r0;38;5;16m\x1b\\", 256},
        {"\x1bP1$r0m\x1b\\", 0},
        {"\x1bP0$r\x1b\\", 0},
        {"\x1b]11;rgb:0/0/0\a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.answer)));
        EXPECT_EQ(colour_count_in_answer(c.answer), c.colours);
    }
}

}  // namespace
