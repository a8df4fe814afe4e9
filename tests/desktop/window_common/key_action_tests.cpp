/*
 * Checks how the facts of one key press are sorted into an action: a keystroke for the machine, a
 * full-screen toggle, a break, something left to the system, or nothing. A table pairs facts with
 * the expected action, and classify_key is run on each row without any window being open.
 */
#include <gtest/gtest.h>

#include "desktop/window_common/key_action.h"

using desktop::KeyAction;
using desktop::KeyFacts;

namespace {

// Sets neither `repeat` nor `modifier`; the cases that need them set them on the result.
KeyFacts key(KeyFacts::Role role, uint8_t scan, uint32_t character, bool ctrl = false,
             bool alt = false) {
    KeyFacts facts;
    facts.role = role;
    facts.scan = scan;
    facts.character = character;
    facts.ctrl = ctrl;
    facts.alt = alt;
    return facts;
}

}  // namespace

// The SDL and Win32 windows read their events into the same facts: what
// each key then does is the same in both.
TEST(KeyAction, WhatEachKeyDoesInEitherWindow) {
    KeyFacts repeat = key(KeyFacts::ordinary, 0x04, 'a');
    repeat.repeat = true;
    KeyFacts shift = key(KeyFacts::ordinary, 0xE1, 0);
    shift.modifier = true;
    KeyFacts held_enter = key(KeyFacts::enter, 0x28, '\r', false, true);
    held_enter.repeat = true;
    struct Case {
        const char* what;
        KeyFacts facts;
        KeyAction expected;
    };
    // A keystroke is 16 bits: 0x04 becomes 0x05 in the high byte and 'a' is 0x61 in the low one,
    // giving 0x0561. Rows expecting {} rely on a default KeyAction meaning that nothing is done.
    const Case cases[] = {
        {"a letter: its code made odd high, its character low",
         key(KeyFacts::ordinary, 0x04, 'a'),
         {KeyAction::machine_key, 0x0561}},
        {"an odd code as it is",
         key(KeyFacts::ordinary, 0x1E, 'a'),
         {KeyAction::machine_key, 0x1F61}},
        {"a key of no ASCII character: 0 low",
         key(KeyFacts::ordinary, 0x50, 0x4000'0050),
         {KeyAction::machine_key, 0x5100}},
        {"Ctrl with a letter is the letter",
         key(KeyFacts::ordinary, 0x06, 'c', true),
         {KeyAction::machine_key, 0x0763}},
        {"a repeat", repeat, {}},
        {"a modifier alone", shift, {}},
        {"Enter", key(KeyFacts::enter, 0x28, '\r'), {KeyAction::machine_key, 0x290D}},
        {"Alt+Enter",
         key(KeyFacts::enter, 0x28, '\r', false, true),
         {KeyAction::toggle_fullscreen, 0}},
        {"Alt+Enter held down", held_enter, {}},
        {"Ctrl+Pause", key(KeyFacts::break_key, 0x48, 0, true), {KeyAction::ctrl_break, 0}},
        {"Pause alone", key(KeyFacts::break_key, 0x48, 0), {KeyAction::machine_key, 0x4900}},
        {"Alt+F4", key(KeyFacts::system, 0x3E, 0, false, true), {KeyAction::system, 0}},
        {"Escape without Alt", key(KeyFacts::system, 0x01, 27), {KeyAction::machine_key, 0x011B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyAction action = desktop::classify_key(c.facts);
        // Kind and keystroke are both compared, so an action that carries no key must also leave
        // its keystroke at 0.
        EXPECT_EQ(action.kind, c.expected.kind);
        EXPECT_EQ(action.keystroke, c.expected.keystroke);
    }
}
