// The BIOS's keyboard buffer: a ring of words with one always free, so that
// a key into a full buffer is lost, as on a PC. Freestanding.
#pragma once

#include <stdint.h>

#include "platform/vga.h"

struct KeyboardBuffer {
    uint16_t words[vga::KEYBOARD_BUFFER_WORDS] = {};
    unsigned head = 0;  // the oldest keystroke
    unsigned tail = 0;  // where the next one goes

    bool empty() const { return head == tail; }
    unsigned size() const {
        return (tail + vga::KEYBOARD_BUFFER_WORDS - head) % vga::KEYBOARD_BUFFER_WORDS;
    }
    // The oldest and the newest keystroke; only when not empty.
    uint16_t front() const { return words[head]; }
    uint16_t back() const {
        return words[(tail + vga::KEYBOARD_BUFFER_WORDS - 1) % vga::KEYBOARD_BUFFER_WORDS];
    }
    // The keystroke `i` places after the oldest (i < size()).
    uint16_t operator[](unsigned i) const { return words[(head + i) % vga::KEYBOARD_BUFFER_WORDS]; }

    // Stores `keystroke` (scan code << 8 | character) after the others;
    // false, and nothing stored, when the buffer is full.
    bool press(uint16_t keystroke) {
        const unsigned next = (tail + 1) % vga::KEYBOARD_BUFFER_WORDS;
        if (next == head) return false;
        words[tail] = keystroke;
        tail = next;
        return true;
    }

    void flush() { head = tail; }
};
