#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "desktop/tty/terminal_input.h"

namespace {

using desktop::terminal::colour_count_in_answer;
using desktop::terminal::first_input_piece;
using desktop::terminal::InputKind;
using desktop::terminal::keys_to_leave;
using desktop::terminal::take_answer;
using desktop::terminal::TerminalAnswers;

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
        case InputKind::mode_report:
            return "mode_report";
        case InputKind::incomplete:
            return "incomplete";
    }
    return "?";
}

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
        {"\x1b[?2026;2$yq", InputKind::mode_report, 11},
        {"\x1b[?2026;0$y", InputKind::mode_report, 11},
        {"\x1b[2026;2$y", InputKind::mode_report, 10},  // an ANSI mode's
        {"\x1b[?2026;2$", InputKind::incomplete, 10},
        {"\x1b[?2026;2y", InputKind::key_sequence, 10},  // no report without its `$`
        {"\x1bP1+r636f6c6f7273=323536\x1b\\q", InputKind::answer, 26},
        {"\x1bP1$r0m\x1b", InputKind::incomplete, 8},    // ST half there
        {"\x1bP0+r\x1b[A", InputKind::answer, 5},        // an Escape cuts a string short
        {"\x1b]11;rgb:0/0/0\a", InputKind::answer, 15},  // OSC ended by BEL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const auto piece = first_input_piece(c.bytes);
        EXPECT_STREQ(kind_name(piece.kind), kind_name(c.kind));
        EXPECT_EQ(piece.length, c.length);
    }
}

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

// What each answer, taken as a whole piece, tells of the terminal.
TEST(TerminalInput, WhatAnswersSayOfTheTerminal) {
    struct Case {
        std::string_view piece;
        TerminalAnswers said;
    };
    const TerminalAnswers nothing, sixel{0, true, false}, synchronized{0, false, true};
    const Case cases[] = {
        // Primary device attributes: a VT340 as xterm answers for it, foot,
        // WezTerm.
        {"\x1b[?63;1;2;3;4;6;9;15;16;22;28;29c", sixel},
        {"\x1b[?62;4;22c", sixel},
        {"\x1b[?65;4;6;18;22c", sixel},
        {"\x1b[?64;1;2;6;9;15;18;21;22c", nothing},  // xterm as a VT420: no sixel
        {"\x1b[?62;14c", nothing},
        {"\x1b[?62;;4c", sixel},  // an empty parameter is 0
        {"\x1b[?4;6c", nothing},  // a VT132: class 4, not an attribute
        {"\x1b[?1;4c", nothing},  // a VT100 with its graphics option, not sixel
        {"\x1b[?1;2c", nothing},
        {"\x1b[?6c", nothing},  // the Linux console
        {"\x1b[?c", nothing},
        {"\x1b[?62;4444444444c", nothing},
        // Mode reports for synchronized output: known when set or reset.
        {"\x1b[?2026;1$y", synchronized},
        {"\x1b[?2026;2$y", synchronized},
        {"\x1b[?2026;0$y", nothing},
        {"\x1b[?2026;4$y", nothing},
        {"\x1b[?2026;3$y", nothing},
        {"\x1b[?2027;2$y", nothing},  // another mode
        {"\x1b[2026;2$y", nothing},   // an ANSI mode of that number
        {"\x1b[?2026$y", nothing},
        // Colours, read as colour_count_in_answer reads them.
        {"\x1bP1+r636f6c6f7273=323536\x1b\\", {256, false, false}},
        // Keys are no answer.
        {"\x1b[A", nothing},
        {"q", nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.piece)));
        const auto piece = first_input_piece(c.piece);
        ASSERT_EQ(piece.length, c.piece.size());
        TerminalAnswers said;
        take_answer(c.piece, piece.kind, said);
        EXPECT_EQ(said.colour_count, c.said.colour_count);
        EXPECT_EQ(said.sixel, c.said.sixel);
        EXPECT_EQ(said.synchronized_output, c.said.synchronized_output);
    }
}

// Answers add up: one piece that says nothing takes back nothing another said.
TEST(TerminalInput, AnswersAddUp) {
    TerminalAnswers said;
    for (const std::string_view piece :
         {"\x1bP1+r636f6c6f7273=3136373737323136\x1b\\", "\x1bP1$r0m\x1b\\", "\x1b[?2026;2$y",
          "\x1b[?2027;0$y", "\x1b[?62;4c", "\x1b[?1;2c"})
        take_answer(piece, first_input_piece(piece).kind, said);
    EXPECT_EQ(said, (TerminalAnswers{desktop::terminal::TRUE_COLOUR_COUNT, true, true}));
}

}  // namespace

// A report gives the mode and one of the five states it can have; anything
// else cannot be read.
TEST(TerminalInput, ModeReportsGiveAModeAndAState) {
    struct Case {
        const char* report;
        int mode, state;
    };
    const Case cases[] = {
        {"\x1b[?2026;2$y", 2026, 2}, {"\x1b[?2026;4$y", 2026, 4},
        {"\x1b[?2026;0$y", 2026, 0}, {"\x1b[?202;62$y", -1, 0},  // a state no report has
        {"\x1b[?2026$y", -1, 0},     {"\x1b[?2026;2;1$y", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const desktop::terminal::ModeReport report = desktop::terminal::mode_in_report(c.report);
        EXPECT_EQ(report.mode, c.mode);
        EXPECT_EQ(report.state, c.state);
    }
}
