// A window's key messages as the PC's keyboard and the window take them.
#pragma once

#include <windows.h>

#include <cstdint>

namespace desktop {

struct KeyPress {
    enum Kind {
        none,               // a repeat, or a modifier or lock alone
        machine_key,        // a key for the machine
        ctrl_break,         // Ctrl+Break (Ctrl+Pause): the PC's Ctrl-Break
        toggle_fullscreen,  // Alt+Enter
        system,             // Alt+F4, Alt+Space and the like: Windows' own
    };
    Kind kind = none;
    // A keystroke word in the BIOS's shape, character low: the high byte is
    // the key's scan code made odd, so that the word is never zero, which is
    // Ctrl-Break's; only whether a key waits matters to the demo.
    uint16_t keystroke = 0;
};

// What WM_KEYDOWN or WM_SYSKEYDOWN's (`virtual_key`, `flags`) mean, with
// Ctrl and Alt held or not.
KeyPress read_key_press(WPARAM virtual_key, LPARAM flags, bool ctrl, bool alt);

}  // namespace desktop
