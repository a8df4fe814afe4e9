/*
 * Merges the settings and the terminal's answers into one result, field by field, so the asking
 * has to be over before the decision is made.
 */
#include "terminal_capabilities.h"

namespace desktop {

bool worth_asking_terminal(const Settings& settings) { return settings.terminal_takes_questions; }

TerminalCapabilities decide_capabilities(const Settings& settings,
                                         const terminal::TerminalAnswers& answers) {
    TerminalCapabilities chosen;
    chosen.colour_depth = settings.colour_depth;
    // Answers only ever raise the depth: with ansi_16 set, a count of 256 gives palette_256, while
    // a count of 0 keeps ansi_16.
    if (settings.colour_depth != ColourDepth::true_colour) {
        if (answers.colour_count >= terminal::TRUE_COLOUR_COUNT)
            chosen.colour_depth = ColourDepth::true_colour;
        else if (answers.colour_count >= 256)
            chosen.colour_depth = ColourDepth::palette_256;
    }
    chosen.graphics = settings.terminal_graphics;
    if (settings.graphics_chosen_by == GraphicsChoice::none && answers.sixel)
        chosen.graphics = TerminalGraphics::sixel;
    chosen.synchronized_output = answers.synchronized_output;
    return chosen;
}

}  // namespace desktop
