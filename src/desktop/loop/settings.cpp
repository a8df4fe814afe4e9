#include "settings.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "front_end/message_text.h"

namespace desktop {

namespace {

using Lookup = std::function<const char*(const char*)>;

// VTE_VERSION is major * 10000 + minor * 100 + micro: 0.36.0.
constexpr long FIRST_TRUE_COLOUR_VTE = 3600;

// The variable's value, empty where it is not there.
std::string value_of(const Lookup& lookup, const char* name) {
    const char* value = lookup(name);
    return value != nullptr ? value : "";
}

bool named(const Lookup& lookup, const char* name) { return !value_of(lookup, name).empty(); }

// The display's kind where no setting chooses it.
ScreenKind screen_from_environment(const Lookup& lookup) {
    return display_named(lookup) ? ScreenKind::window : ScreenKind::terminal;
}

// Terminals that speak the kitty graphics protocol say so in these; a
// multiplexer between us and them (TERM screen or tmux) would not pass it
// on, and gets symbols.
TerminalGraphics graphics_from_environment(const Lookup& lookup) {
    const std::string term = value_of(lookup, "TERM"), program = value_of(lookup, "TERM_PROGRAM");
    if (term.starts_with("screen") || term.starts_with("tmux")) return TerminalGraphics::symbols;
    if (named(lookup, "KITTY_WINDOW_ID") || term == "xterm-kitty" || program == "WezTerm" ||
        program == "ghostty")
        return TerminalGraphics::kitty;
    if (term == "foot" || term.starts_with("foot-") || term == "mlterm" ||
        term.find("sixel") != std::string::npos)
        return TerminalGraphics::sixel;
    return TerminalGraphics::symbols;
}

// Terminals that say more about themselves than TERM does: xterm, whose TERM
// is plain "xterm" as Debian starts it, draws 256 colours; VTE (GNOME
// Terminal and its kin) 24-bit colour from 0.36 on.
ColourDepth colours_from_environment(const Lookup& lookup) {
    const std::string colours = value_of(lookup, "COLORTERM"),
                      vte = value_of(lookup, "VTE_VERSION");
    if (colours == "truecolor" || colours == "24bit" ||
        (!vte.empty() && std::atol(vte.c_str()) >= FIRST_TRUE_COLOUR_VTE))
        return ColourDepth::true_colour;
    if (value_of(lookup, "TERM").find("256color") != std::string::npos || !vte.empty() ||
        named(lookup, "XTERM_VERSION"))
        return ColourDepth::palette_256;
    return ColourDepth::ansi_16;
}

// What TERM and its kin say, before any STARFIELD_* setting.
Settings settings_from_environment(const Lookup& lookup) {
    Settings s;
    s.screen = screen_from_environment(lookup);
    s.terminal_graphics = graphics_from_environment(lookup);
    if (s.terminal_graphics != TerminalGraphics::symbols)
        s.graphics_chosen_by = GraphicsChoice::environment;
    if (value_of(lookup, "TERM") == "linux") {
        s.glyphs = Glyphs::half_blocks;
        s.terminal_takes_questions = false;
    }
    s.colour_depth = colours_from_environment(lookup);
    return s;
}

bool set_speed(const std::string& text, Settings& s) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    const bool in_range =
        value == 0 || (value >= MIN_FRAMES_PER_SECOND && value <= MAX_FRAMES_PER_SECOND);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || !in_range) return false;
    s.frames_per_second = value;
    return true;
}

std::string speeds_accepted() {
    char range[160];
    std::snprintf(range, sizeof range,
                  "give frames per second from %g to %.0f (default %g), or 0 for as fast as the "
                  "host goes",
                  MIN_FRAMES_PER_SECOND, MAX_FRAMES_PER_SECOND, vga::REFRESH_HZ);
    return range;
}

bool set_aspect(const std::string& text, Settings& s) {
    if (text != "square" && text != "4:3") return false;
    s.square_pixels = text == "square";
    return true;
}

bool set_display(const std::string& text, Settings& s) {
    if (text != "window" && text != "terminal") return false;
    s.screen = text == "window" ? ScreenKind::window : ScreenKind::terminal;
    return true;
}

bool set_terminal_graphics(const std::string& text, Settings& s) {
    if (text == "symbols")
        s.terminal_graphics = TerminalGraphics::symbols;
    else if (text == "kitty")
        s.terminal_graphics = TerminalGraphics::kitty;
    else if (text == "sixel")
        s.terminal_graphics = TerminalGraphics::sixel;
    else
        return false;
    s.graphics_chosen_by = GraphicsChoice::setting;
    return true;
}

// 1 or 0 into `flag`.
bool set_switch(const std::string& text, bool& flag) {
    if (text != "1" && text != "0") return false;
    flag = text == "1";
    return true;
}

// A STARFIELD_* setting: its variable, what it is and accepts (the error's
// words after the value), and how a usable value sets the Settings. False
// from `set` for a value it does not accept.
struct EnvironmentSetting {
    const char* name;
    std::string not_accepted;
    bool (*set)(const std::string& value, Settings& s);
};

constexpr char NOT_A_SWITCH[] = " is not a switch: give 1 for on or 0 for off";

}  // namespace

bool display_named(const Lookup& lookup) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (named(lookup, name)) return true;
    return false;
}

std::string video_drivers_named(const Lookup& lookup) {
    if (named(lookup, "SDL_VIDEODRIVER")) return "";
    std::string drivers;
    if (named(lookup, "DISPLAY")) drivers = "x11";
    if (named(lookup, "WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

Settings read_settings(const Lookup& lookup, std::string& error) {
    // In this order, the first unusable one named in `error`; a setting
    // overrides what the environment says.
    const std::array<EnvironmentSetting, 6> settings{{
        {"STARFIELD_SPEED", " is not a speed: " + speeds_accepted(), set_speed},
        {"STARFIELD_ASPECT", " is not an aspect: give 4:3 (the default) or square", set_aspect},
        {"STARFIELD_DISPLAY",
         " is not a display: give window or terminal (the default without a display)", set_display},
        {"STARFIELD_TERMINAL_GRAPHICS",
         " is not a kind of terminal graphics: give symbols, kitty or sixel",
         set_terminal_graphics},
        {"STARFIELD_FULLSCREEN", NOT_A_SWITCH,
         [](const std::string& value, Settings& s) { return set_switch(value, s.fullscreen); }},
        {"STARFIELD_FPS", NOT_A_SWITCH,
         [](const std::string& value, Settings& s) {
             return set_switch(value, s.report_frame_rate);
         }},
    }};
    error.clear();
    Settings s = settings_from_environment(lookup);
    for (const EnvironmentSetting& setting : settings) {
        const std::string value = value_of(lookup, setting.name);
        if (value.empty() || setting.set(value, s)) continue;
        error = std::string(setting.name) + "=" + front_end::shown_in_message(value) +
                setting.not_accepted;
        return Settings{};
    }
    return s;
}

}  // namespace desktop
