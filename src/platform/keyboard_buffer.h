// The BIOS's keyboard buffer for a machine that keeps its own (the page):
// a ring of words with one always free, so that a key into a full buffer is
// lost, as on a PC. Freestanding.
#pragma once

#include <stdint.h>

#include "vga.h"

struct KeyboardBuffer {
    uint16_t words[vga::KEYBOARD_BUFFER_WORDS] = {};
    unsigned head = 0;  // the oldest keystroke
    unsigned tail = 0;  // where the next one goes

    bool empty() const { return head == tail; }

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
