// The window's keys as the PC's keyboard takes them, and the events that
// every wait on the window reads alike.
#pragma once

#include <SDL.h>

#include "desktop/window_common/key_action.h"

namespace desktop {

// What a key event (SDL_KEYDOWN) tells, for classify_key(): the key's code
// is SDL's scancode.
KeyFacts key_facts(const SDL_KeyboardEvent& key);

// A key pressed, not repeated and not a modifier alone.
bool is_key_press(const SDL_Event& event);
// The window uncovered, resized or moved to another display: all of it
// must be drawn again.
bool asks_redraw(const SDL_Event& event);

}  // namespace desktop
