// A window's key going down as the PC's keyboard and the window take it,
// the same for every window system: each reads its own key event into
// KeyFacts, and classify_key() says what the key is. Plain C++, free of
// any window system.
#pragma once

#include <cstdint>

namespace desktop {

// What a window system tells of a key going down, in plain terms.
struct KeyFacts {
    enum Role {
        ordinary,
        enter,      // Enter, on the main keys or the keypad
        break_key,  // Pause or Break (Cancel)
        system,     // one of the window system's own with Alt (Alt+F4, Alt+Tab)
    };
    Role role = ordinary;
    bool repeat = false;    // the key was already down
    bool modifier = false;  // a modifier or a lock alone
    bool ctrl = false, alt = false;
    uint8_t scan = 0;        // the window system's code for the key, a byte of it
    uint32_t character = 0;  // the character it types, where it types one
};

struct KeyAction {
    enum Kind {
        none,               // a repeat, or a modifier or lock alone
        machine_key,        // a key for the machine
        ctrl_break,         // Ctrl+Break (Ctrl+Pause): the PC's Ctrl-Break
        toggle_fullscreen,  // Alt+Enter
        system,             // Alt+F4, Alt+Space and the like: the window system's own
    };
    Kind kind = none;
    // A keystroke word in the BIOS's shape, character low (its ASCII, else
    // 0): the high byte is the window system's key code made odd, not a PC
    // scan code, since only whether a key waits matters to the demo; being
    // odd, the word is never zero, which is Ctrl-Break's.
    uint16_t keystroke = 0;
    bool operator==(const KeyAction&) const = default;
};

KeyAction classify_key(const KeyFacts& key);

}  // namespace desktop
