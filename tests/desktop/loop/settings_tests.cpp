/*
 * Checks how environment variables become the demo's settings: speed, aspect and fullscreen, then
 * the choice of screen and of what a terminal can show, and last the list of video drivers for
 * SDL. The environment is a map in each case, so the process's own variables play no part.
 * settings_from returns the settings and reports a bad value through its error string, which stays
 * empty when every value is accepted.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "desktop/loop/settings.h"
#include "helpers/settings_from.h"

TEST(Settings, ReadsTheEnvironment) {
    struct Case {
        // A name missing from the map is an unset variable, which is not the same as one set to an
        // empty string.
        std::map<std::string, std::string> env;
        double fps;
        bool square, fullscreen;
        const char* error;  // the setting named, or empty
    };
    // Without variables the speed is 70.086, the aspect 4:3 and fullscreen off; an empty speed
    // counts as unset. A speed may be 0 or lie between 0.01 and 1000000, both included, and the
    // whole text must be a number, so 70fps is refused, as are nan and inf. An error row's numbers
    // and flags are only fillers.
    const Case cases[] = {
        {{}, 70.086, false, false, ""},
        {{{"STARFIELD_SPEED", "35"}}, 35, false, false, ""},
        {{{"STARFIELD_SPEED", "0"}}, 0, false, false, ""},
        {{{"STARFIELD_SPEED", "12.5"}}, 12.5, false, false, ""},
        {{{"STARFIELD_SPEED", ""}}, 70.086, false, false, ""},
        {{{"STARFIELD_ASPECT", "square"}}, 70.086, true, false, ""},
        {{{"STARFIELD_ASPECT", "4:3"}}, 70.086, false, false, ""},
        {{{"STARFIELD_FULLSCREEN", "1"}}, 70.086, false, true, ""},
        {{{"STARFIELD_FULLSCREEN", "0"}}, 70.086, false, false, ""},
        {{{"STARFIELD_SPEED", "fast"}}, 0, false, false, "STARFIELD_SPEED=fast"},
        {{{"STARFIELD_SPEED", "-1"}}, 0, false, false, "STARFIELD_SPEED=-1"},
        {{{"STARFIELD_SPEED", "70fps"}}, 0, false, false, "STARFIELD_SPEED=70fps"},
        {{{"STARFIELD_SPEED", "nan"}}, 0, false, false, "STARFIELD_SPEED=nan"},
        // A control character shown, not sent to the terminal.
        {{{"STARFIELD_SPEED", "\x1b[2J"}}, 0, false, false, "STARFIELD_SPEED=\\x1B[2J"},
        {{{"STARFIELD_SPEED", "0.01"}}, 0.01, false, false, ""},
        {{{"STARFIELD_SPEED", "1000000"}}, 1e6, false, false, ""},
        {{{"STARFIELD_SPEED", "1e-9"}}, 0, false, false, "STARFIELD_SPEED=1e-9"},
        {{{"STARFIELD_SPEED", "0.009"}}, 0, false, false, "STARFIELD_SPEED=0.009"},
        {{{"STARFIELD_SPEED", "1000001"}}, 0, false, false, "STARFIELD_SPEED=1000001"},
        {{{"STARFIELD_SPEED", "inf"}}, 0, false, false, "STARFIELD_SPEED=inf"},
        {{{"STARFIELD_ASPECT", "wide"}}, 0, false, false, "STARFIELD_ASPECT=wide"},
        {{{"STARFIELD_FULLSCREEN", "yes"}}, 0, false, false, "STARFIELD_FULLSCREEN=yes"},
        {{{"STARFIELD_FPS", "on"}}, 0, false, false, "STARFIELD_FPS=on"},
        {{{"STARFIELD_DISPLAY", "screen"}}, 0, false, false, "STARFIELD_DISPLAY=screen"},
        {{{"STARFIELD_TERMINAL_GRAPHICS", "ascii"}},
         0,
         false,
         false,
         "STARFIELD_TERMINAL_GRAPHICS=ascii"},
    };
    for (const Case& c : cases) {
        std::string error;
        const desktop::Settings s = settings_from(c.env, error);
        // The first entry is enough to name a case, as none in this table sets more than one
        // variable.
        const std::string context = c.env.empty() ? "(empty)" : c.env.begin()->second;
        // Only the name and value have to appear in the message, so the wording around them is
        // free to change. The settings are not compared after an error.
        if (*c.error != '\0') {
            EXPECT_NE(error.find(c.error), std::string::npos) << context << ": " << error;
            continue;
        }
        EXPECT_EQ(error, "") << context;
        // Allows for the last few bits of rounding between the value read from text and the
        // literal in the table.
        EXPECT_DOUBLE_EQ(s.frames_per_second, c.fps) << context;
        EXPECT_EQ(s.square_pixels, c.square) << context;
        EXPECT_EQ(s.fullscreen, c.fullscreen) << context;
    }
}

TEST(Settings, ChoosesTheScreenAndWhatTheTerminalCanShow) {
    using desktop::ColourDepth;
    using desktop::ScreenKind;
    using desktop::TerminalGraphics;
    // The colours, the graphics and the glyphs are checked for a window too, since they are worked
    // out from the environment whichever screen is chosen.
    struct Case {
        std::map<std::string, std::string> env;
        ScreenKind screen;
        TerminalGraphics graphics;
        ColourDepth colours;
        // Left out of most rows; only TERM=linux expects half blocks instead.
        desktop::Glyphs glyphs = desktop::Glyphs::quadrants;
    };
    const auto symbols = TerminalGraphics::symbols;
    // DISPLAY or WAYLAND_DISPLAY selects a window, and STARFIELD_DISPLAY overrules both. COLORTERM
    // set to truecolor or 24bit gives true colour even where TERM promises less. A VTE_VERSION of
    // 3600 is enough for true colour, while 3405 or text that is no number gives 256 colours.
    // STARFIELD_TERMINAL_GRAPHICS overrules what is concluded from the terminal's name:
    // xterm-kitty with symbols asked for gets symbols.
    const Case cases[] = {
        {{}, ScreenKind::terminal, symbols, ColourDepth::ansi_16},
        {{{"DISPLAY", ":0"}}, ScreenKind::window, symbols, ColourDepth::ansi_16},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, ScreenKind::window, symbols, ColourDepth::ansi_16},
        {{{"DISPLAY", ":0"}, {"STARFIELD_DISPLAY", "terminal"}},
         ScreenKind::terminal,
         symbols,
         ColourDepth::ansi_16},
        {{{"STARFIELD_DISPLAY", "window"}}, ScreenKind::window, symbols, ColourDepth::ansi_16},
        {{{"TERM", "xterm-256color"}}, ScreenKind::terminal, symbols, ColourDepth::palette_256},
        {{{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}},
         ScreenKind::terminal,
         symbols,
         ColourDepth::true_colour},
        {{{"COLORTERM", "24bit"}}, ScreenKind::terminal, symbols, ColourDepth::true_colour},
        // Terminals that say what they are beyond TERM.
        {{{"TERM", "xterm"}}, ScreenKind::terminal, symbols, ColourDepth::ansi_16},
        {{{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}},
         ScreenKind::terminal,
         symbols,
         ColourDepth::palette_256},
        {{{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}, {"COLORTERM", "truecolor"}},
         ScreenKind::terminal,
         symbols,
         ColourDepth::true_colour},
        {{{"TERM", "xterm"}, {"XTERM_VERSION", ""}},
         ScreenKind::terminal,
         symbols,
         ColourDepth::ansi_16},
        {{{"TERM", "xterm-256color"}, {"VTE_VERSION", "7200"}},
         ScreenKind::terminal,
         symbols,
         ColourDepth::true_colour},
        {{{"TERM", "xterm"}, {"VTE_VERSION", "3600"}},
         ScreenKind::terminal,
         symbols,
         ColourDepth::true_colour},
        {{{"TERM", "xterm"}, {"VTE_VERSION", "3405"}},
         ScreenKind::terminal,
         symbols,
         ColourDepth::palette_256},
        {{{"TERM", "xterm"}, {"VTE_VERSION", "unknown"}},
         ScreenKind::terminal,
         symbols,
         ColourDepth::palette_256},
        {{{"TERM", "xterm-kitty"}},
         ScreenKind::terminal,
         TerminalGraphics::kitty,
         ColourDepth::ansi_16},
        {{{"KITTY_WINDOW_ID", "3"}, {"TERM", "xterm-256color"}},
         ScreenKind::terminal,
         TerminalGraphics::kitty,
         ColourDepth::palette_256},
        {{{"TERM_PROGRAM", "WezTerm"}},
         ScreenKind::terminal,
         TerminalGraphics::kitty,
         ColourDepth::ansi_16},
        // A multiplexer between us and kitty passes no graphics on.
        {{{"KITTY_WINDOW_ID", "3"}, {"TERM", "tmux-256color"}},
         ScreenKind::terminal,
         symbols,
         ColourDepth::palette_256},
        {{{"TERM", "foot"}}, ScreenKind::terminal, TerminalGraphics::sixel, ColourDepth::ansi_16},
        {{{"TERM", "mlterm"}}, ScreenKind::terminal, TerminalGraphics::sixel, ColourDepth::ansi_16},
        {{{"TERM", "linux"}},
         ScreenKind::terminal,
         symbols,
         ColourDepth::ansi_16,
         desktop::Glyphs::half_blocks},
        {{{"TERM", "xterm-kitty"}, {"STARFIELD_TERMINAL_GRAPHICS", "symbols"}},
         ScreenKind::terminal,
         symbols,
         ColourDepth::ansi_16},
        {{{"STARFIELD_TERMINAL_GRAPHICS", "sixel"}},
         ScreenKind::terminal,
         TerminalGraphics::sixel,
         ColourDepth::ansi_16},
        {{{"STARFIELD_TERMINAL_GRAPHICS", "kitty"}},
         ScreenKind::terminal,
         TerminalGraphics::kitty,
         ColourDepth::ansi_16},
    };
    for (const Case& c : cases) {
        std::string context;
        // Lists every variable of the case, as rows here set up to three and one alone would not
        // tell them apart.
        for (const auto& [name, value] : c.env) context += name + "=" + value + " ";
        std::string error;
        const desktop::Settings s = settings_from(c.env, error);
        // Every row is a valid environment, so even an unknown version number must not be reported
        // as an error.
        EXPECT_EQ(error, "") << context;
        EXPECT_EQ(s.screen, c.screen) << context;
        EXPECT_EQ(s.terminal_graphics, c.graphics) << context;
        EXPECT_EQ(s.colour_depth, c.colours) << context;
        EXPECT_EQ(s.glyphs, c.glyphs) << context;
    }
}

// SDL tries only the window systems named, never its fallbacks that draw
// nowhere; a driver chosen outright is SDL's own business.
TEST(Settings, VideoDriversAreTheWindowSystemsNamed) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* drivers;
    };
    // With both window systems named, x11 comes first, separated by a comma and no space. An empty
    // DISPLAY counts as unset, and so does an empty SDL_VIDEODRIVER: it does not suppress the
    // list, while one with a value leaves it empty.
    const Case cases[] = {
        {{}, ""},
        {{{"DISPLAY", ":0"}}, "x11"},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, "wayland"},
        {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "x11,wayland"},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-0"}}, "wayland"},
        {{{"DISPLAY", ":0"}, {"SDL_VIDEODRIVER", "offscreen"}}, ""},
        {{{"DISPLAY", ":0"}, {"SDL_VIDEODRIVER", ""}}, "x11"},
    };
    for (const Case& c : cases) {
        std::string context;
        for (const auto& [name, value] : c.env) context += name + "=" + value + " ";
        // Answers as getenv does: a null pointer for a name not in the map, and a pointer to an
        // empty text for one set to nothing. The pointers lead into the case's own map, which
        // outlives the call.
        const std::string drivers = desktop::video_drivers_named([&c](const char* name) {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(drivers, c.drivers) << context;
    }
}
