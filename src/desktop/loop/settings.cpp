#include "settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace desktop {

namespace {

// VTE_VERSION is major * 10000 + minor * 100 + micro: 0.36.0.
constexpr long FIRST_TRUE_COLOUR_VTE = 3600;

}  // namespace

bool display_named(const std::function<const char*(const char*)>& lookup) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = lookup(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

std::string video_drivers_named(const std::function<const char*(const char*)>& lookup) {
    const auto named = [&lookup](const char* name) {
        const char* value = lookup(name);
        return value != nullptr && *value != '\0';
    };
    if (named("SDL_VIDEODRIVER")) return "";
    std::string drivers;
    if (named("DISPLAY")) drivers = "x11";
    if (named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

Settings read_settings(const std::function<const char*(const char*)>& lookup, std::string& error) {
    Settings s;
    error.clear();
    if (const char* speed = lookup("STARFIELD_SPEED"); speed != nullptr && *speed != '\0') {
        char* end = nullptr;
        const double value = std::strtod(speed, &end);
        const bool in_range =
            value == 0 || (value >= MIN_FRAMES_PER_SECOND && value <= MAX_FRAMES_PER_SECOND);
        if (end == speed || *end != '\0' || !std::isfinite(value) || !in_range) {
            char range[160];
            std::snprintf(range, sizeof range,
                          "give frames per second from %g to %.0f (default %g), or 0 for as "
                          "fast as the host goes",
                          MIN_FRAMES_PER_SECOND, MAX_FRAMES_PER_SECOND, vga::REFRESH_HZ);
            error = std::string("STARFIELD_SPEED=") + speed + " is not a speed: " + range;
            return s;
        }
        s.frames_per_second = value;
    }
    if (const char* aspect = lookup("STARFIELD_ASPECT"); aspect != nullptr && *aspect != '\0') {
        if (std::strcmp(aspect, "square") == 0) {
            s.square_pixels = true;
        } else if (std::strcmp(aspect, "4:3") != 0) {
            error = std::string("STARFIELD_ASPECT=") + aspect +
                    " is not an aspect: give 4:3 (the default) or square";
            return s;
        }
    }
    const auto value_of = [&lookup](const char* name) -> std::string {
        const char* value = lookup(name);
        return value != nullptr ? value : "";
    };

    s.screen = display_named(lookup) ? ScreenKind::window : ScreenKind::terminal;
    if (const std::string display = value_of("STARFIELD_DISPLAY"); !display.empty()) {
        if (display == "window") {
            s.screen = ScreenKind::window;
        } else if (display == "terminal") {
            s.screen = ScreenKind::terminal;
        } else {
            error = "STARFIELD_DISPLAY=" + display +
                    " is not a display: give window or terminal (the default without a display)";
            return s;
        }
    }

    // Terminals that speak the kitty graphics protocol say so in these; a
    // multiplexer between us and them (TERM screen or tmux) would not pass
    // it on, and gets symbols.
    const std::string term = value_of("TERM"), program = value_of("TERM_PROGRAM");
    const bool multiplexed = term.starts_with("screen") || term.starts_with("tmux");
    if (!multiplexed && (!value_of("KITTY_WINDOW_ID").empty() || term == "xterm-kitty" ||
                         program == "WezTerm" || program == "ghostty"))
        s.terminal_graphics = TerminalGraphics::kitty;
    else if (!multiplexed && (term == "foot" || term.starts_with("foot-") || term == "mlterm" ||
                              term.find("sixel") != std::string::npos))
        s.terminal_graphics = TerminalGraphics::sixel;
    if (s.terminal_graphics != TerminalGraphics::symbols)
        s.graphics_chosen_by = GraphicsChoice::environment;
    if (const std::string graphics = value_of("STARFIELD_TERMINAL_GRAPHICS"); !graphics.empty()) {
        if (graphics == "symbols") {
            s.terminal_graphics = TerminalGraphics::symbols;
        } else if (graphics == "kitty") {
            s.terminal_graphics = TerminalGraphics::kitty;
        } else if (graphics == "sixel") {
            s.terminal_graphics = TerminalGraphics::sixel;
        } else {
            error = "STARFIELD_TERMINAL_GRAPHICS=" + graphics +
                    " is not a kind of terminal graphics: give symbols, kitty or sixel";
            return s;
        }
        s.graphics_chosen_by = GraphicsChoice::setting;
    }
    if (term == "linux") {
        s.glyphs = Glyphs::half_blocks;
        s.terminal_takes_questions = false;
    }
    // Terminals that say more about themselves than TERM does: xterm, whose
    // TERM is plain "xterm" as Debian starts it, draws 256 colours; VTE
    // (GNOME Terminal and its kin) 24-bit colour from 0.36 on.
    const std::string colours = value_of("COLORTERM"), vte = value_of("VTE_VERSION");
    if (colours == "truecolor" || colours == "24bit" ||
        (!vte.empty() && std::atol(vte.c_str()) >= FIRST_TRUE_COLOUR_VTE))
        s.colour_depth = ColourDepth::true_colour;
    else if (term.find("256color") != std::string::npos || !vte.empty() ||
             !value_of("XTERM_VERSION").empty())
        s.colour_depth = ColourDepth::palette_256;

    for (const auto& [name, flag] : {std::pair{"STARFIELD_FULLSCREEN", &s.fullscreen},
                                     std::pair{"STARFIELD_FPS", &s.report_frame_rate}}) {
        const char* value = lookup(name);
        if (value == nullptr || *value == '\0') continue;
        if (std::strcmp(value, "1") != 0 && std::strcmp(value, "0") != 0) {
            error =
                std::string(name) + "=" + value + " is not a switch: give 1 for on or 0 for off";
            return s;
        }
        *flag = value[0] == '1';
    }
    return s;
}

}  // namespace desktop
