// The window's keys as the PC's keyboard takes them, and the events that
// every wait on the window reads alike.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace desktop {

// Whether `key` is a modifier or a lock alone: no keystroke for the demo.
bool is_modifier(SDL_Keycode key);

// A keystroke word in the BIOS's shape, character low: the high byte is
// SDL's scancode made odd, not a PC scan code, since only whether a key
// waits matters to the demo; being odd, the word is never zero, which is
// Ctrl-Break's.
uint16_t keystroke_for(const SDL_Keysym& key);

// A key pressed, not repeated and not a modifier alone.
bool is_key_press(const SDL_Event& event);
// The window uncovered, resized or moved to another display: all of it
// must be drawn again.
bool asks_redraw(const SDL_Event& event);

}  // namespace desktop
