/*
 * Tests the parts of the desktop program that need no real window, terminal or clock: picture
 * layout, scaling, settings, terminal choices, frame timing and the text screen. Most tests walk a
 * table of inputs and expected results, and the environment, the terminal's answers and the time
 * are passed in as plain values. Settings are read through a lookup function, and the capability
 * test feeds the result on into the choice of what is drawn. The scaler tests keep one scaler and
 * one output buffer over several draws, because a later draw may touch only what changed.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "command_line.h"
#include "frame_scheduler.h"
#include "picture_layout.h"
#include "picture_scaler.h"
#include "rgb.h"
#include "settings.h"
#include "terminal_capabilities.h"
#include "text_screen.h"
#include "vga_font.h"

using desktop::Prescale;
using desktop::Rect;

TEST(PictureLayout, FitsAndCentresTheShape) {
    struct Case {
        int width, height;
        bool square;
        Rect expected;
    };
    // The largest 4:3 picture that fits, or 8:5 for square pixels, with the space left over
    // halved. For 1200 x 600 the width is 600 * 4 / 3 = 800 and the left bar (1200 - 800) / 2 =
    // 200. For 250 x 400 the height is 187.5, cut to 187, and the top bar 106.5, cut to 106.
    const Case cases[] = {
        {960, 720, false, {0, 0, 960, 720}},     // exact 4:3
        {1200, 600, false, {200, 0, 800, 600}},  // wide: bars left and right
        {800, 1000, false, {0, 200, 800, 600}},  // tall: bars above and below
        {200, 150, false, {0, 0, 200, 150}},     // narrower than 320
        {250, 400, false, {0, 106, 250, 187}},   // odd sizes round down
        {960, 600, true, {0, 0, 960, 600}},      // square pixels: 8:5
        {960, 720, true, {0, 60, 960, 600}},
        {2560, 1440, false, {320, 0, 1920, 1440}},  // HiDPI output pixels
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop::fit_picture(c.width, c.height, c.square), c.expected)
            << c.width << " x " << c.height << (c.square ? " square" : "");
    }
}

TEST(PictureLayout, PrescaleReachesTheTargetWithWholePixels) {
    struct Case {
        Rect target;
        Prescale expected;
    };
    // Each direction is the target divided by the source, rounded up and kept within 1 to 16. For
    // 960 x 720 that is 960 / 320 = 3 and 720 / 200 = 3.6, so 4. The 100000 row meets the upper
    // limit and the 200 x 150 row the lower one.
    const Case cases[] = {
        {{0, 0, 960, 720}, {3, 4}},  // 960 x 800, then shrunk to 720 rows
        {{0, 0, 640, 400}, {2, 2}},  // exact: no smoothing needed
        {{0, 0, 200, 150}, {1, 1}},  // smaller than the picture
        {{0, 0, 1920, 1440}, {6, 8}}, {{0, 0, 100000, 100000}, {16, 16}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop::prescale_for(c.target, {320, 200}), c.expected)
            << c.target.width << " x " << c.target.height;
    }
    // The text screen, twice the graphics' size, needs half the enlargement.
    EXPECT_EQ(desktop::prescale_for({0, 0, 960, 720}, {640, 400}), (Prescale{2, 2}));
    // 400 / 640 and 300 / 400 are both below 1, yet the factor stays 1: a prescale never shrinks,
    // and a factor of 0 would leave no picture.
    EXPECT_EQ(desktop::prescale_for({0, 0, 400, 300}, {640, 400}), (Prescale{1, 1}));
}

TEST(Colours, SixBitLevelsSpanTheFullEightBitRange) {
    // Black must stay 0 and the top level must reach 255. Multiplying by 4 alone would end at 63 *
    // 4 = 252, which is why level 32 gives 130 and not 128.
    EXPECT_EQ(pc::dac_level_to_8bit(0), 0);
    EXPECT_EQ(pc::dac_level_to_8bit(63), 255);
    EXPECT_EQ(pc::dac_level_to_8bit(32), 130);
    EXPECT_EQ(pc::dac_level_to_8bit(1), 4);
}

namespace {

// The settings that an environment of `variables` gives.
desktop::Settings settings_from(const std::map<std::string, std::string>& variables,
                                std::string& error) {
    // A variable that is not in the map gives null, as getenv does, while one set to nothing gives
    // an empty string, so tests can tell the two apart. The pointers lead into the caller's map,
    // which has to stay unchanged while the settings are read.
    return desktop::read_settings(
        [&variables](const char* name) -> const char* {
            const auto it = variables.find(name);
            return it == variables.end() ? nullptr : it->second.c_str();
        },
        error);
}

}  // namespace

TEST(Settings, ReadsTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        double fps;
        bool square, fullscreen;
        const char* error;  // the setting named, or empty
    };
    // A speed is either 0 or from 0.01 to 1000000, both ends included, so 0.009 and 1000001 are
    // refused. An empty speed counts as unset and gives the default 70.086. In rows that name an
    // error, the speed and the two flags are fillers that are never compared.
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
        const std::string context = c.env.empty() ? "(empty)" : c.env.begin()->second;
        // For a refused value the message only has to contain NAME=value; the words around it may
        // change freely. The loop then goes on to the next row, since the settings returned along
        // with an error are not looked at.
        if (*c.error != '\0') {
            EXPECT_NE(error.find(c.error), std::string::npos) << context << ": " << error;
            continue;
        }
        EXPECT_EQ(error, "") << context;
        EXPECT_DOUBLE_EQ(s.frames_per_second, c.fps) << context;
        EXPECT_EQ(s.square_pixels, c.square) << context;
        EXPECT_EQ(s.fullscreen, c.fullscreen) << context;
    }
}

TEST(CommandLine, OnlyHelpAndVersionAreAskedForTheRestIgnored) {
    using desktop::Request;
    struct Case {
        std::vector<const char*> arguments;
        Request request;
    };
    // The first argument that is exactly --help or --version decides, whatever stands before it:
    // "--root --version --help" asks for the version. Longer or shorter spellings such as
    // --versions or -h do not count.
    const Case cases[] = {
        {{}, Request::run},
        {{"--help"}, Request::help},
        {{"--version"}, Request::version},
        {{"ignored", "--version"}, Request::version},
        {{"--root", "--version", "--help"}, Request::version},
        {{"--help", "--version"}, Request::help},
        // As the demo takes no arguments, nothing near them is taken for them.
        {{"--foo"}, Request::run},
        {{"-help", "-h", "-version", "-V", "help"}, Request::run},
        {{"--help=all", "--versions"}, Request::run},
    };
    for (const Case& c : cases) {
        // Index 0 is the program's own name, so a row without arguments still passes a count of 1.
        std::vector<const char*> argv{"starfield"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string context;
        for (const char* argument : c.arguments) context += std::string(" ") + argument;
        EXPECT_EQ(desktop::read_request(static_cast<int>(argv.size()), argv.data()), c.request)
            << "starfield" << context;
    }
}

TEST(Settings, ChoosesTheScreenAndWhatTheTerminalCanShow) {
    using desktop::ColourDepth;
    using desktop::ScreenKind;
    using desktop::TerminalGraphics;
    struct Case {
        std::map<std::string, std::string> env;
        ScreenKind screen;
        TerminalGraphics graphics;
        ColourDepth colours;
        // Rows that leave this out expect quadrants; only the Linux console row names half blocks.
        desktop::Glyphs glyphs = desktop::Glyphs::quadrants;
    };
    const auto symbols = TerminalGraphics::symbols;
    // A window is chosen when DISPLAY or WAYLAND_DISPLAY is set, unless STARFIELD_DISPLAY says
    // otherwise. For colours the strongest hint wins: COLORTERM lifts xterm-256color to true
    // colour, VTE_VERSION 3600 does so for plain xterm, and 3405 or an unreadable version gives
    // 256 colours. An empty XTERM_VERSION changes nothing.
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
        for (const auto& [name, value] : c.env) context += name + "=" + value + " ";
        // These rows must all be read without complaint, so the error is checked along with the
        // four choices.
        std::string error;
        const desktop::Settings s = settings_from(c.env, error);
        EXPECT_EQ(error, "") << context;
        EXPECT_EQ(s.screen, c.screen) << context;
        EXPECT_EQ(s.terminal_graphics, c.graphics) << context;
        EXPECT_EQ(s.colour_depth, c.colours) << context;
        EXPECT_EQ(s.glyphs, c.glyphs) << context;
    }
}

// From the environment and what the terminal would answer to what is drawn:
// the terminal is asked only where its answers may change the picture, and
// says nothing where it is not asked.
TEST(TerminalCapabilities, FromTheEnvironmentAndTheTerminalsAnswers) {
    using desktop::ColourDepth;
    using desktop::TerminalGraphics;
    using desktop::terminal::TerminalAnswers;
    // `would_say` is what the terminal would answer if it were asked, and `asked` is whether it
    // should be. Keeping them apart lets a row hold answers that must have no effect because the
    // question is never put.
    struct Case {
        std::map<std::string, std::string> env;
        TerminalAnswers would_say;
        bool asked;
        desktop::TerminalCapabilities drawn;
    };
    // The colour count that stands for true colour in an answer. Answering with it lifts plain
    // xterm to c24, where an answer of 256 lifts it only to c256.
    constexpr int TRUE_COLOUR = desktop::terminal::TRUE_COLOUR_COUNT;
    const auto symbols = TerminalGraphics::symbols, sixel = TerminalGraphics::sixel,
               kitty = TerminalGraphics::kitty;
    const auto c16 = ColourDepth::ansi_16, c256 = ColourDepth::palette_256,
               c24 = ColourDepth::true_colour;
    // The values are in the order colour count, sixel, synchronized output. A count of 0 adds
    // nothing to what the environment gave: xterm with the vt340 answers stays at 16 colours and
    // gains only sixel.
    const TerminalAnswers nothing, vt340{0, true, false};
    const TerminalAnswers everything{TRUE_COLOUR, true, true};
    // Answers can add but not take away. An xterm-256color that answers 16 keeps its 256 colours,
    // and foot keeps sixel though its answer does not mention it. An answer of sixel changes the
    // graphics only where neither a setting nor a sign of kitty has already chosen them.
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
        {{{"KITTY_WINDOW_ID", "3"}, {"TERM", "xterm-256color"}},
         vt340,
         true,
         {c256, kitty, false}},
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
        std::string context;
        for (const auto& [name, value] : c.env) context += name + "=" + value + " ";
        context += "; the terminal would say: " + std::to_string(c.would_say.colour_count) +
                   " colours" + (c.would_say.sixel ? ", sixel" : "") +
                   (c.would_say.synchronized_output ? ", synchronized output" : "");
        std::string error;
        const desktop::Settings settings = settings_from(c.env, error);
        ASSERT_EQ(error, "") << context;
        // The order is that of a real start: settings first, then whether to ask, then the
        // decision. Where asking is not worth it, default answers are passed on, so the Linux
        // console row ends with 16 colours although its terminal would have claimed 256.
        const bool asked = desktop::worth_asking_terminal(settings);
        EXPECT_EQ(asked, c.asked) << context;
        const auto drawn =
            desktop::decide_capabilities(settings, asked ? c.would_say : TerminalAnswers{});
        EXPECT_EQ(drawn.colour_depth, c.drawn.colour_depth) << context;
        EXPECT_EQ(drawn.graphics, c.drawn.graphics) << context;
        EXPECT_EQ(drawn.synchronized_output, c.drawn.synchronized_output) << context;
    }
}

// SDL tries only the window systems named, never its fallbacks that draw
// nowhere; a driver chosen outright is SDL's own business.
TEST(Settings, VideoDriversAreTheWindowSystemsNamed) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* drivers;
    };
    // An empty list means that SDL is given no names. With both displays set, x11 comes before
    // wayland. An empty DISPLAY counts as unset, and so does an empty SDL_VIDEODRIVER, while one
    // with a value empties the list.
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
        // The lookup gives null for a variable that is not set and an empty string for one set to
        // nothing, and the table has rows for both. The pointer stays valid because the row
        // outlives the call.
        const std::string drivers = desktop::video_drivers_named([&c](const char* name) {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(drivers, c.drivers) << context;
    }
}

// One second of a machine at 70.086 frames/s on displays of several rates,
// drawing each frame in `draw_s`: frames follow the machine's clock, not the
// display's, and the display shows no more frames than it refreshes.
TEST(FrameScheduler, MachineSpeedDoesNotFollowTheDisplay) {
    struct Case {
        double display_hz, draw_s;
        int drawn_min, drawn_max, shown_min, shown_max;
    };
    // The ranges allow for a frame more or less at the ends of the second. At 60 Hz about 70
    // frames are drawn but only about 60 shown; at 144 Hz the display is faster than the machine,
    // so the shown count has the same range as the drawn one.
    const Case cases[] = {
        {60, 0.0005, 70, 71, 59, 61},
        {70, 0.0005, 70, 71, 69, 71},
        {144, 0.0005, 70, 71, 70, 71},
        {0, 0.0005, 70, 71, 59, 61},  // unknown rate: 60 assumed
    };
    for (const Case& c : cases) {
        // The arguments are the machine's frames per second, the display's rate and the starting
        // time in seconds, which has to be on the same clock as the times given to frame_done.
        desktop::FrameScheduler scheduler(70.086, c.display_hz, 0.0);
        double now = 0;
        int drawn = 0, shown = 0;
        // Time is simulated: drawing adds `draw_s`, and the wait is a jump to `resume_at`. One
        // machine frame is 1 / 70.086, about 0.01427 s, so a drawing time of 0.0005 s leaves most
        // of it to waiting.
        while (now < 1.0) {
            now += c.draw_s;
            ++drawn;
            const auto d = scheduler.frame_done(now);
            shown += d.show;
            // A resume time in the past would turn the clock back and might keep this loop from
            // ending, so the test stops there.
            ASSERT_GE(d.resume_at, now);
            now = d.resume_at;
        }
        EXPECT_GE(drawn, c.drawn_min) << c.display_hz << " Hz";
        EXPECT_LE(drawn, c.drawn_max) << c.display_hz << " Hz";
        EXPECT_GE(shown, c.shown_min) << c.display_hz << " Hz";
        EXPECT_LE(shown, c.shown_max) << c.display_hz << " Hz";
    }
}

TEST(FrameScheduler, FallingBehindDropsFramesInsteadOfBursting) {
    desktop::FrameScheduler scheduler(70.086, 60, 0.0);
    scheduler.frame_done(0.001);
    // The host stalls for half a second: the next frame starts at once, and
    // the one after it a whole frame later, not in a catch-up burst.
    const auto late = scheduler.frame_done(0.5);
    // The second frame was due long before 0.5, so there is no wait, and the schedule starts again
    // from 0.5 instead of from the missed time. The frame after it is done at 0.501 but has to
    // wait until 0.5 + 0.01427, about 0.51427.
    EXPECT_DOUBLE_EQ(late.resume_at, 0.5);
    const auto next = scheduler.frame_done(0.501);
    EXPECT_NEAR(next.resume_at, 0.5 + 1 / 70.086, 1e-9);
}

TEST(FrameScheduler, SpeedZeroNeverWaits) {
    // A speed of 0 means as fast as the host can go. It must not be used as a divisor for the
    // length of a frame.
    desktop::FrameScheduler scheduler(0, 60, 0.0);
    int shown = 0;
    for (int frame = 1; frame <= 10000; ++frame) {
        const double now = frame * 0.0001;  // 10,000 frames a second
        const auto d = scheduler.frame_done(now);
        // Compared exactly: the time given must come back untouched, since even a tiny addition
        // would be a wait.
        ASSERT_EQ(d.resume_at, now);
        shown += d.show;
    }
    // The 10,000 frames cover one second, so although nothing waits, only about 60 of them are
    // shown on a 60 Hz display.
    EXPECT_NEAR(shown, 60, 1);
}

namespace {

std::vector<uint32_t> grey_palette() {
    std::vector<uint32_t> p(256);
    // Opaque, with red, green and blue all equal to the index. The low byte of an output pixel
    // therefore gives back the index it came from, and a value that is not in the picture shows
    // that pixels were blended.
    for (uint32_t i = 0; i < 256; ++i) p[i] = 0xFF000000u | i << 16 | i << 8 | i;
    return p;
}

// Indices `dark` and `bright` alternating in both directions.
std::vector<uint8_t> checkerboard(desktop::Size size = {320, 200}, uint8_t dark = 10,
                                  uint8_t bright = 200) {
    // One byte per pixel, row after row without padding, so pixel (x, y) is at y * width + x.
    // Where x + y is even the pixel is dark. Neighbours in a row or column always differ, which
    // makes any smoothing visible.
    std::vector<uint8_t> w(static_cast<size_t>(size.width * size.height));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            w[static_cast<size_t>(y * size.width + x)] = ((x + y) & 1) ? bright : dark;
    return w;
}

constexpr desktop::Size GRAPHICS{320, 200};

}  // namespace

TEST(PictureScaler, WholeMultiplesAreNearestNeighbour) {
    const auto window = checkerboard();
    const auto palette = grey_palette();
    desktop::PictureScaler scaler;
    // The picture fills the whole output: 640 / 320 = 2 across and 480 / 200 = 2.4 down. Only the
    // vertical direction is not a whole multiple, so only there may colours mix.
    scaler.resize(640, 480, false);  // 4:3 at 640 x 480: 2 x 2.4
    std::vector<uint32_t> out(640 * 480);
    scaler.draw(window.data(), palette.data(), out.data(), 640);
    int blended_rows = 0;
    for (int y = 0; y < 480; ++y) {
        bool blended = false;
        for (int x = 0; x < 640; ++x) {
            // The low byte is enough because the palette is grey. Anything but 10 or 200 is a
            // mixture of two source rows.
            const uint32_t v = out[y * 640 + x] & 0xFF;
            // Across, 2 x exactly: never a blend of two columns.
            if (v != 10 && v != 200) blended = true;
            // Columns 2n and 2n + 1 come from the same source column, so they must be equal even
            // in a smoothed row.
            if (x % 2 == 1) {
                ASSERT_EQ(out[y * 640 + x], out[y * 640 + x - 1]) << x << ", " << y;
            }
        }
        blended_rows += blended;
    }
    // Down, 2.4 x: at most one smoothed row between two source rows.
    EXPECT_LE(blended_rows, 200);
    // Guards the test itself: without any smoothed row the limit above would hold for no good
    // reason.
    EXPECT_GT(blended_rows, 0);

    // The same scaler is given a new size, and the output starts from zeros. As every pixel is
    // compared below, the draw after a resize has to paint everything and not only what changed
    // since the last one.
    scaler.resize(640, 400, true);  // square pixels at exactly 2 x 2
    out.assign(640 * 400, 0);
    scaler.draw(window.data(), palette.data(), out.data(), 640);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(out[y * 640 + x], palette[window[(y / 2) * 320 + x / 2]]) << x << ", " << y;
}

// The text screen's 640 x 400 through a 16-colour palette: whole multiples
// are its pixels as blocks, and a smaller output keeps every row and column
// of it, if faint, where picking the nearest pixels would drop some and
// "Coded" would read "Caded".
TEST(PictureScaler, TextScreenSizedPictures) {
    const desktop::Size text{640, 400};
    constexpr uint8_t WHITE = 15;
    // Black at every index but 15, so the brightness in the output tells how much of a white
    // source pixel reached it.
    std::vector<uint32_t> palette(16, 0xFF000000u);
    palette[WHITE] = 0xFFFFFFFFu;
    const auto board = checkerboard(text, 0, WHITE);
    // The scaler is told the size of the picture and the number of colours, here 16 to match the
    // length of the palette passed to each draw.
    desktop::PictureScaler scaler(text, 16);
    scaler.resize(1280, 800, true);
    std::vector<uint32_t> out(1280 * 800);
    scaler.draw(board.data(), palette.data(), out.data(), 1280);
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1280; ++x)
            ASSERT_EQ(out[static_cast<size_t>(y * 1280 + x)],
                      palette[board[static_cast<size_t>(y / 2 * 640 + x / 2)]])
                << x << ", " << y;

    struct Case {
        desktop::Size source;
        int width, height;
        bool square;
    };
    // Each row shrinks its source in at least one direction. For the text screen in 700 x 500, for
    // example, the 4:3 picture is 666 x 500: narrower than the 640 x 400 source in neither
    // direction by much, so the smaller rows such as 480 x 300 carry the hardest cases.
    const Case cases[] = {
        {text, 1000, 300, false},  // a 400 x 300 picture
        {text, 480, 300, true},      {text, 960, 720, false},    {text, 700, 500, false},
        {GRAPHICS, 200, 150, false}, {GRAPHICS, 250, 180, true},
    };
    // A line at a quarter of its brightness still shows against black.
    constexpr uint32_t FAINTEST = 255 / 4;
    for (const Case& c : cases) {
        // Black, then one white line at a time: what is drawn for each
        // line is where it shows.
        std::vector<uint8_t> picture(static_cast<size_t>(c.source.width * c.source.height));
        desktop::PictureScaler shrinking(c.source, 16);
        shrinking.resize(c.width, c.height, c.square);
        std::vector<uint32_t> shown(static_cast<size_t>(c.width * c.height));
        // Draws the black picture once in full. Later draws then report only the rectangles that
        // changed, so what the loop below measures belongs to the line just added.
        shrinking.draw(picture.data(), palette.data(), shown.data(), c.width);
        for (bool rows : {true, false}) {
            const int lines = rows ? c.source.height : c.source.width;
            const int length = rows ? c.source.width : c.source.height;
            for (int line = 0; line < lines; ++line) {
                // Gives the pixel at place `k` of the current line, be it a row or a column, as a
                // reference into the picture that can be written to.
                const auto at = [&](int k) -> uint8_t& {
                    const int x = rows ? k : line, y = rows ? line : k;
                    return picture[static_cast<size_t>(y * c.source.width + x)];
                };
                for (int k = 0; k < length; ++k) at(k) = WHITE;
                // Stays 0 if the draw reports no rectangle. A line that feeds no output pixel, or
                // a change that is not reported, thus fails the check below.
                uint32_t brightest = 0;
                for (const Rect& r :
                     shrinking.draw(picture.data(), palette.data(), shown.data(), c.width))
                    for (int y = r.y; y < r.y + r.height; ++y)
                        for (int x = r.x; x < r.x + r.width; ++x)
                            brightest = std::max(
                                brightest, shown[static_cast<size_t>(y * c.width + x)] & 0xFF);
                // 255 / 4 is 63 in whole numbers, so a white line must reach at least 63 in some
                // pixel.
                ASSERT_GE(brightest, FAINTEST)
                    << c.source.width << " x " << c.source.height << " in " << c.width << " x "
                    << c.height << (rows ? ", row " : ", column ") << line;
                // Takes the line away and draws again, so that the scaler and the output are both
                // back to black. Otherwise the next draw would also carry the removal of this
                // line.
                for (int k = 0; k < length; ++k) at(k) = 0;
                shrinking.draw(picture.data(), palette.data(), shown.data(), c.width);
            }
        }
    }
}

TEST(PictureScaler, LetterboxBarsAreBlack) {
    const auto window = std::vector<uint8_t>(320 * 200, 255);
    const auto palette = grey_palette();
    desktop::PictureScaler scaler;
    scaler.resize(1200, 600, false);
    // Filled with a value that is neither of the two expected colours, so a pixel the scaler
    // leaves unpainted is noticed, in the bars as well as in the picture.
    std::vector<uint32_t> out(1200 * 600, 0x12345678);
    const auto& drawn = scaler.draw(window.data(), palette.data(), out.data(), 1200);
    // The first draw reports the whole output as a single rectangle, bars included, not just the
    // 800 x 600 picture that starts at column 200.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], (Rect{0, 0, 1200, 600}));
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1200; ++x)
            ASSERT_EQ(out[y * 1200 + x], (x >= 200 && x < 1000) ? 0xFFFFFFFFu : 0xFF000000u)
                << x << ", " << y;
}

// Drawing only what changed must give, frame after frame, exactly what a
// full drawing of the same frame gives.
TEST(PictureScaler, ChangesDrawnAloneMatchAFullDrawing) {
    struct Case {
        int width, height;
        bool square;
        desktop::Size source = GRAPHICS;
        int colours = 256;
    };
    const desktop::Size text{640, 400};
    const Case cases[] = {{960, 720, false},
                          {1000, 700, false},
                          {333, 211, true},
                          {200, 150, false},
                          // Narrower or shorter than the picture: many source pixels feed no
                          // output pixel, and a changed run may start or end on one.
                          {160, 100, false},
                          {161, 101, false},
                          {173, 97, true},
                          {319, 199, false},
                          {257, 640, false},
                          {900, 131, true},
                          // The text screen: 16 colours, twice the graphics' size.
                          {960, 720, false, text, 16},
                          {400, 300, false, text, 16},
                          {1280, 800, true, text, 16},
                          {173, 97, true, text, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source.width << " x " << c.source.height << " in "
                                          << c.width << " x " << c.height);
        auto palette = grey_palette();
        // The palette is cut to the number of colours the scaler is told, and `colour` brings each
        // value into that range: with 16 colours, 200 becomes 200 % 16 = 8 while 10 stays 10. No
        // index can then point past the palette's end.
        palette.resize(static_cast<size_t>(c.colours));
        const auto colour = [&c](uint32_t v) { return static_cast<uint8_t>(v % c.colours); };
        std::vector<uint8_t> window = checkerboard(c.source, colour(10), colour(200));
        desktop::PictureScaler incremental(c.source, c.colours);
        incremental.resize(c.width, c.height, c.square);
        // This buffer has to be the same one for every incremental draw. Pixels outside the
        // changed rectangles are not painted again, so they must still hold what earlier frames
        // left there.
        std::vector<uint32_t> kept(static_cast<size_t>(c.width * c.height));
        incremental.draw(window.data(), palette.data(), kept.data(), c.width);

        // A fixed start makes each run change the same pixels, so a failing frame can be repeated.
        // The unsigned product wraps round at 2^32, which is well defined.
        uint32_t seed = 1;
        for (int frame = 0; frame < 20; ++frame) {
            // A few scattered dots and a short run, as stars change a frame.
            for (int k = 0; k < 40; ++k) {
                // The place comes from the bits above the lowest 8 and the colour from the top 8,
                // a value from 0 to 255. A dot may get the colour it already had, which is then no
                // change.
                seed = seed * 1103515245u + 12345u;
                window[(seed >> 8) % window.size()] = colour(seed >> 24);
            }
            for (int x = 100; x < 110; ++x)
                window[static_cast<size_t>(150 * c.source.width + x)] = colour(frame);
            if (frame == 10) palette[10] = 0xFF102030;  // a palette change redraws all
            const auto& drawn =
                incremental.draw(window.data(), palette.data(), kept.data(), c.width);
            // One rectangle covering the whole output is the sign of a full redraw. It must appear
            // at frame 10 and at no other, so a scaler that simply painted everything each time
            // would fail too.
            const bool all = drawn.size() == 1 && drawn[0] == (Rect{0, 0, c.width, c.height});
            EXPECT_EQ(all, frame == 10) << "frame " << frame;

            // A new scaler has no earlier frame to compare with, so its first draw paints
            // everything and serves as the reference.
            desktop::PictureScaler fresh(c.source, c.colours);
            fresh.resize(c.width, c.height, c.square);
            std::vector<uint32_t> full(kept.size());
            fresh.draw(window.data(), palette.data(), full.data(), c.width);
            // Compares the whole buffers, not just the reported rectangles, so a changed pixel
            // that was missed shows up as well.
            ASSERT_EQ(kept, full) << "frame " << frame;
        }
    }
}

TEST(TextScreen, CellsInTheFontAndTheirColoursWithTheCursorBlinking) {
    pc::Machine m;
    m.write_text('A', 0x07);
    m.write_text('z', 0x1E);  // yellow on blue
    // The carriage return and line feed leave the cursor in column 0 of the second row, below the
    // 'A', where the cell is empty and the cursor is easy to check.
    m.write_text('\r', 0x07);
    m.write_text('\n', 0x07);
    std::vector<uint8_t> indices(desktop::TEXT_SCREEN_WIDTH * desktop::TEXT_SCREEN_HEIGHT);
    constexpr uint32_t GREY = 0xFFAAAAAA, BLACK = 0xFF000000, YELLOW = 0xFFFFFF55,
                       BLUE = 0xFF0000AA;
    // The colour shown: each index through the text palette.
    auto at = [&indices](int x, int y) {
        return desktop::TEXT_PALETTE.at(indices[static_cast<size_t>(y * 640 + x)]);
    };
    // Shown first, then hidden, into the same buffer: the second draw must wipe out the cursor
    // that the first one left.
    for (bool cursor : {true, false}) {
        SCOPED_TRACE(cursor ? "cursor shown" : "cursor hidden");
        desktop::draw_text_screen(m, cursor, indices.data(), desktop::TEXT_SCREEN_WIDTH);
        for (int line = 0; line < 16; ++line) {
            for (int x = 0; x < 8; ++x) {
                // A font line is one byte with its leftmost pixel in the top bit: x = 0 tests 0x80
                // and x = 7 tests 0x01. The shift binds tighter than the &. The font starts at
                // FIRST_CHARACTER, hence the subtraction.
                const bool a_lit =
                    (FONT_8X16['A' - desktop::FIRST_CHARACTER][line] & 0x80 >> x) != 0;
                const bool z_lit =
                    (FONT_8X16['z' - desktop::FIRST_CHARACTER][line] & 0x80 >> x) != 0;
                ASSERT_EQ(at(x, line), a_lit ? GREY : BLACK) << x << ", " << line;
                // Cells are 8 pixels wide, so the second character starts at column 8. Its unlit
                // pixels must be blue, which shows that the background is painted as well as the
                // letter.
                ASSERT_EQ(at(8 + x, line), z_lit ? YELLOW : BLUE) << x << ", " << line;
                // The cursor: the last two lines of cell (0, 1).
                ASSERT_EQ(at(x, 16 + line), cursor && line >= 14 ? GREY : BLACK)
                    << x << ", " << line;
            }
        }
        for (int y = 32; y < 400; y += 7)
            for (int x = 0; x < 640; x += 5) ASSERT_EQ(at(x, y), BLACK) << x << ", " << y;
    }
}
