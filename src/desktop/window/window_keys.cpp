/*
 * Filters SDL events and turns key presses into 16-bit keystroke words, keeping no state between
 * calls; is_key_press relies on is_modifier to drop keys such as Shift.
 */
#include "window_keys.h"

namespace desktop {

bool is_modifier(SDL_Keycode key) {
    switch (key) {
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
            return true;
        default:
            return false;
    }
}

uint16_t keystroke_for(const SDL_Keysym& key) {
    // Keycodes outside 1 to 0x7F, such as the arrows', leave the low byte 0.
    const uint16_t character = key.sym > 0 && key.sym < 0x80 ? static_cast<uint16_t>(key.sym) : 0;
    // Neighbouring scancodes can share a high byte: A (4) and B (5) both give 5, so A's word is
    // 0x0561 and B's 0x0562.
    const auto scan = static_cast<uint16_t>((key.scancode & 0x7F) | 0x01);
    return static_cast<uint16_t>(scan << 8 | character);
}

// An SDL window as the machine's screen; the terminal it was started from,
// if any, stays the text screen.
bool is_key_press(const SDL_Event& event) {
    // The type is tested first because event.key is a union member that holds only for key events.
    return event.type == SDL_KEYDOWN && !event.key.repeat && !is_modifier(event.key.keysym.sym);
}

bool asks_redraw(const SDL_Event& event) {
    return event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                             event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                             event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED);
}

}  // namespace desktop
