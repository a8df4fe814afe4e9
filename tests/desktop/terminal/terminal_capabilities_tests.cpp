/*
 * Checks how settings built from a map of environment variables, together with a terminal's
 * answers, turn into a colour depth, a kind of graphics and a flag for synchronized output. Each
 * row of one table goes through the same chain: settings_from reads the variables,
 * worth_asking_terminal says whether to ask, and decide_capabilities gets either the row's answers
 * or empty ones. Nothing talks to a real terminal, as the answers are plain values in the table.
 * Rows share no state, so a new one can go anywhere in the table.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "desktop/loop/settings.h"
#include "desktop/terminal/terminal_capabilities.h"
#include "helpers/settings_from.h"

// From the environment and what the terminal would answer to what is drawn:
// the terminal is asked only where its answers may change the picture, and
// says nothing where it is not asked.
TEST(TerminalCapabilities, FromTheEnvironmentAndTheTerminalsAnswers) {
    using desktop::ColourDepth;
    using desktop::TerminalGraphics;
    using desktop::terminal::TerminalAnswers;
    struct Case {
        std::map<std::string, std::string> env;
        // Reaches the decision only if worth_asking_terminal says yes, so a row that is not asked
        // can still hold answers, to show that they change nothing.
        TerminalAnswers would_say;
        bool asked;
        desktop::TerminalCapabilities drawn;
    };
    constexpr int TRUE_COLOUR = desktop::terminal::TRUE_COLOUR_COUNT;
    const auto symbols = TerminalGraphics::symbols, sixel = TerminalGraphics::sixel,
               kitty = TerminalGraphics::kitty;
    const auto c16 = ColourDepth::ansi_16, c256 = ColourDepth::palette_256,
               c24 = ColourDepth::true_colour;
    // The fields are colour count, sixel, synchronized output. A count of 0 leaves the depth to
    // the environment: vt340 with COLORTERM=truecolor still gives c24, and with TERM=xterm alone
    // c16.
    const TerminalAnswers nothing, vt340{0, true, false};
    const TerminalAnswers everything{TRUE_COLOUR, true, true};
    // An answer can raise the depth that the environment gives but not lower it: xterm goes from
    // c16 to c256 on an answer of 256, while xterm-256color stays at c256 on an answer of 16.
    const Case cases[] = {
        {{{"TERM", "xterm"}}, nothing, true, {c16, symbols, false}},
        {{{"TERM", "xterm"}}, {256, false, false}, true, {c256, symbols, false}},
        {{{"TERM", "xterm"}}, {TRUE_COLOUR, false, false}, true, {c24, symbols, false}},
        {{{"TERM", "xterm-256color"}}, {16, false, false}, true, {c256, symbols, false}},
        // Sixel, where nothing else chose the graphics.
        {{{"TERM", "xterm"}}, vt340, true, {c16, sixel, false}},
        {{{"TERM", "xterm"}, {"COLORTERM", "truecolor"}}, vt340, true, {c24, sixel, false}},
        {{{"TERM", "tmux-256color"}}, vt340, true, {c256, sixel, false}},
        {{{"TERM", "foot"}}, {0, true, true}, true, {c16, sixel, true}},
        {{{"TERM", "foot"}}, nothing, true, {c16, sixel, false}},
        // A setting chooses outright; TERM and its kin naming kitty too.
        {{{"TERM", "xterm"}, {"STARFIELD_TERMINAL_GRAPHICS", "symbols"}},
         vt340,
         true,
         {c16, symbols, false}},
        {{{"TERM", "xterm"},
          {"COLORTERM", "truecolor"},
          {"STARFIELD_TERMINAL_GRAPHICS", "symbols"}},
         vt340,
         true,
         {c24, symbols, false}},
        {{{"TERM", "xterm"}, {"STARFIELD_TERMINAL_GRAPHICS", "sixel"}},
         {256, false, false},
         true,
         {c256, sixel, false}},
        {{{"TERM", "foot"}, {"STARFIELD_TERMINAL_GRAPHICS", "kitty"}},
         vt340,
         true,
         {c16, kitty, false}},
        {{{"TERM", "xterm-kitty"}}, vt340, true, {c16, kitty, false}},
        {{{"KITTY_WINDOW_ID", "3"}, {"TERM", "xterm-256color"}}, vt340, true, {c256, kitty, false}},
        // Synchronized output wherever the terminal knows it, whatever
        // chose the picture.
        {{{"TERM", "xterm"}}, {0, false, true}, true, {c16, symbols, true}},
        {{{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}},
         {0, false, true},
         true,
         {c24, symbols, true}},
        {{{"TERM", "xterm"}, {"STARFIELD_TERMINAL_GRAPHICS", "symbols"}},
         {0, false, true},
         true,
         {c16, symbols, true}},
        {{{"TERM", "xterm"}, {"STARFIELD_TERMINAL_GRAPHICS", "sixel"}},
         everything,
         true,
         {c24, sixel, true}},
        {{{"TERM", "xterm-kitty"}}, everything, true, {c24, kitty, true}},
        // The Linux console shows the questions as text: it is never asked.
        {{{"TERM", "linux"}}, {256, false, true}, false, {c16, symbols, false}},
    };
    for (const Case& c : cases) {
        // Streamed into every check below, since the rows have no names. The first vt340 row reads
        // "TERM=xterm ; the terminal would say: 0 colours, sixel".
        std::string context;
        for (const auto& [name, value] : c.env) context += name + "=" + value + " ";
        context += "; the terminal would say: " + std::to_string(c.would_say.colour_count) +
                   " colours" + (c.would_say.sixel ? ", sixel" : "") +
                   (c.would_say.synchronized_output ? ", synchronized output" : "");
        std::string error;
        const desktop::Settings settings = settings_from(c.env, error);
        // Settings that fail to parse end the whole test here, as the checks after this would mean
        // nothing; the EXPECT checks let the later rows run.
        ASSERT_EQ(error, "") << context;
        const bool asked = desktop::worth_asking_terminal(settings);
        EXPECT_EQ(asked, c.asked) << context;
        // The computed value decides here, not c.asked. For TERM=linux the 256 colours and
        // synchronized output are swapped for empty answers, which leaves c16 and false.
        const auto drawn =
            desktop::decide_capabilities(settings, asked ? c.would_say : TerminalAnswers{});
        EXPECT_EQ(drawn.colour_depth, c.drawn.colour_depth) << context;
        EXPECT_EQ(drawn.graphics, c.drawn.graphics) << context;
        EXPECT_EQ(drawn.synchronized_output, c.drawn.synchronized_output) << context;
    }
}
