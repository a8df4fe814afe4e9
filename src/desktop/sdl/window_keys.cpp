/*
 * Turns SDL's events into what the rest of the window code asks about: the facts classify_key()
 * decides on, whether a key was pressed, and whether the picture must be redrawn.
 */
#include "window_keys.h"

namespace desktop {

namespace {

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

}  // namespace

KeyFacts key_facts(const SDL_KeyboardEvent& event) {
    const SDL_Keysym& key = event.keysym;
    KeyFacts facts;
    if (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) facts.role = KeyFacts::enter;
    if (key.sym == SDLK_PAUSE || key.sym == SDLK_CANCEL) facts.role = KeyFacts::break_key;
    facts.repeat = event.repeat != 0;
    facts.modifier = is_modifier(key.sym);
    facts.ctrl = (key.mod & KMOD_CTRL) != 0;
    facts.alt = (key.mod & KMOD_ALT) != 0;
    // Only the low seven bits are kept: Up, 82, stays 82, while left Ctrl, 224 (0xE0), becomes
    // 0x60.
    facts.scan = static_cast<uint8_t>(key.scancode & 0x7F);
    // Keys without a character still give a number here, with SDL's bit 30 set: F1 is 0x4000003A.
    facts.character = key.sym > 0 ? static_cast<uint32_t>(key.sym) : 0;
    return facts;
}

bool is_key_press(const SDL_Event& event) {
    // The type is tested first, because event.key holds a key's data only in keyboard events.
    return event.type == SDL_KEYDOWN && classify_key(key_facts(event.key)).kind != KeyAction::none;
}

bool asks_redraw(const SDL_Event& event) {
    return event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                             event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                             event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED);
}

}  // namespace desktop
