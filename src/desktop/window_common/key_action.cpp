/*
 * Sorts a key press by the first test it passes, so held Alt+Enter toggles fullscreen once, its
 * repeats being dropped first.
 */
#include "key_action.h"

namespace desktop {

KeyAction classify_key(const KeyFacts& key) {
    if (key.repeat || key.modifier) return {};
    if (key.role == KeyFacts::break_key && key.ctrl) return {KeyAction::ctrl_break, 0};
    if (key.role == KeyFacts::enter && key.alt) return {KeyAction::toggle_fullscreen, 0};
    if (key.role == KeyFacts::system && key.alt) return {KeyAction::system, 0};
    const auto low =
        static_cast<uint16_t>(key.character > 0 && key.character < 0x80 ? key.character : 0);
    // Scan 0x1E typing 'a' (0x61) gives 0x1F61; scan 0 with no character still gives 0x0100.
    const auto scan = static_cast<uint16_t>(key.scan | 0x01);
    return {KeyAction::machine_key, static_cast<uint16_t>(scan << 8 | low)};
}

}  // namespace desktop
