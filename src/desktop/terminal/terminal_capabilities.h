// What the terminal is drawn with: what the environment says of it (the
// settings) and what it answers of itself, put together. Plain code: no
// terminal is touched here.
#pragma once

#include "desktop/loop/settings.h"
#include "desktop/tty/terminal_input.h"

namespace desktop {

struct TerminalCapabilities {
    ColourDepth colour_depth = ColourDepth::ansi_16;
    TerminalGraphics graphics = TerminalGraphics::symbols;
    // Each frame is sent between synchronized output's set and reset, so
    // that a frame that comes in pieces (over SSH, through tmux) is never
    // shown half drawn.
    bool synchronized_output = false;
    bool operator==(const TerminalCapabilities&) const = default;
};

// Whether the terminal is to be asked about itself. Every terminal but the
// Linux console, which shows the questions as text: even where the
// environment or a setting chose the picture, only the terminal can say
// whether it knows synchronized output. One round trip at the start, ended
// by the device attributes that every terminal answers.
bool worth_asking_terminal(const Settings& settings);

// What to draw with, given `settings` and what the terminal answered
// (nothing, where it was not asked or did not answer in time). The settings'
// colour depth, or more where the terminal says it has more; the settings'
// graphics, or sixel where nothing chose them and the terminal says it shows
// sixel; synchronized output where the terminal knows it.
TerminalCapabilities decide_capabilities(const Settings& settings,
                                         const terminal::TerminalAnswers& answers);

}  // namespace desktop
