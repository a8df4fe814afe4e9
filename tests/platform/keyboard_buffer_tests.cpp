// The page's keyboard buffer (keyboard_buffer.h) as the BIOS's ring: 15 keys
// wherever in the ring it starts, a full buffer drops keys, a flush empties.
#include <gtest/gtest.h>

#include "emulated_pc/keyboard_buffer.h"

namespace {

// Keystrokes pressed into `buffer` until one is refused (at most `tries`),
// and how many were taken.
unsigned fill(KeyboardBuffer& buffer, unsigned tries) {
    unsigned taken = 0;
    for (unsigned i = 0; i < tries; ++i) {
        if (!buffer.press(static_cast<uint16_t>(0x1E61 + i))) break;
        ++taken;
    }
    return taken;
}

}  // namespace

TEST(KeyboardBuffer, HoldsFifteenKeysWhereverTheRingStarts) {
    // A flush after `start` keys leaves the ring's start there, so every
    // start, the wrap past the last word included, is tried.
    for (unsigned start = 0; start < vga::KEYBOARD_BUFFER_WORDS; ++start) {
        KeyboardBuffer buffer;
        EXPECT_EQ(fill(buffer, start), start);
        buffer.flush();
        EXPECT_TRUE(buffer.empty()) << "start " << start;
        EXPECT_EQ(fill(buffer, 20), vga::KEYBOARD_BUFFER_CAPACITY) << "start " << start;
        EXPECT_FALSE(buffer.press(0x1C0D)) << "start " << start << ": a full buffer drops the key";
        EXPECT_FALSE(buffer.empty()) << "start " << start;
    }
}

TEST(KeyboardBuffer, KeepsTheKeysInOrderAndZeroAsAKey) {
    KeyboardBuffer buffer;
    EXPECT_TRUE(buffer.empty());
    // Ctrl-Break's zero keystroke is a key like any other.
    EXPECT_TRUE(buffer.press(vga::CTRL_BREAK_KEYSTROKE));
    EXPECT_FALSE(buffer.empty());
    EXPECT_TRUE(buffer.press(vga::ENTER_KEYSTROKE));
    EXPECT_EQ(buffer.words[buffer.head], vga::CTRL_BREAK_KEYSTROKE);
    EXPECT_EQ(buffer.words[(buffer.head + 1) % vga::KEYBOARD_BUFFER_WORDS], vga::ENTER_KEYSTROKE);
}
