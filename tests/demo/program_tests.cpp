/*
 * Runs the whole demo on the simulated machine and checks what it leaves behind: exit code, text
 * screen, cursor, waiting keys and video memory. run_demo() calls the test's callback after each
 * frame, and the callback steers the run by pressing keys or the break combination, or by
 * returning false. Further tests check the machine itself, as the demo's results depend on its
 * text output, keyboard buffer and mode switches. Tests that run several cases reset the machine
 * and set the clock again before each run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "demo/logo.h"
#include "demo/program.h"
#include "demo/star_field.h"
#include "helpers/machine_fixture.h"

namespace {

constexpr uint16_t ENTER = pc::ENTER_KEYSTROKE;

// The keystrokes waiting in the BIOS's buffer, oldest first.
std::deque<uint16_t> waiting_keys(const pc::Machine& m) {
    // Reads by index and removes nothing, so a test can look at the buffer without changing it.
    std::deque<uint16_t> keys;
    for (unsigned i = 0; i < m.keyboard.size(); ++i) keys.push_back(m.keyboard[i]);
    return keys;
}

// Everything on the text screen but the rows named in `expected`, which must
// hold exactly those texts, is blank.
void expect_text_screen(const pc::Machine& m, std::initializer_list<const char*> expected) {
    // Carries on from the first loop into the second, so rows after the expected ones are checked
    // as blank.
    int row = 0;
    for (const char* text : expected) EXPECT_EQ(m.text_row(row++), text);
    for (; row < m.text_rows; ++row) EXPECT_EQ(m.text_row(row), "") << "row " << row;
}

}  // namespace

TEST_F(MachineTest, KeyWaitingAtStartGivesOneFrameAndStaysWaiting) {
    m.press_key(ENTER);
    EXPECT_EQ(run(), 0);

    EXPECT_EQ(m.frames_drawn, 1u);
    // The demo only looks whether a key is there; it must not take it out of the buffer.
    ASSERT_EQ(m.keyboard.size(), 1u);
    EXPECT_EQ(m.keyboard.front(), ENTER);
    EXPECT_EQ(m.mode, vga::MODE_TEXT_80X25);
    expect_text_screen(m, {"Coded by Orvalix"});
    EXPECT_EQ(m.cursor_row, 1);
    EXPECT_EQ(m.cursor_column, 0);
    EXPECT_EQ(m.ctrl_break_vector, nullptr) << "interrupt 1Bh given back";
    // The one frame is still in video memory: the logo over the stars.
    EXPECT_EQ(std::memcmp(&m.video_memory[70 * 320 + 81], LOGO_IMAGE.pixels, LOGO_WIDTH), 0);
}

TEST_F(MachineTest, KeyDuringFrameNEndsAfterExactlyNFrames) {
    // Includes 1, where the key comes during the very first frame.
    for (uint32_t frames : {1u, 2u, 17u, 300u}) {
        m.reset();
        m.fixed_clock = TEST_CLOCK;
        EXPECT_EQ(run_until_key_at(frames), 0);
        EXPECT_EQ(m.frames_drawn, frames);
        EXPECT_EQ(m.keyboard.size(), 1u);
        EXPECT_TRUE(m.dac_writes.empty()) << "the DAC log grows only when asked for";
    }
}

TEST_F(MachineTest, KeysTypedAfterTheFirstAreAllLeftForTheNextProgram) {
    EXPECT_EQ(pc::run_demo(m,
                           [](pc::Machine& machine) {
                               // All three keys arrive during one frame. The first ends the run
                               // although the callback goes on returning true, and none may be
                               // swallowed.
                               if (machine.frames_drawn == 3) {
                                   for (char ch : {'d', 'i', 'r'})
                                       machine.press_key(static_cast<uint16_t>(ch));
                               }
                               return true;
                           }),
              0);
    EXPECT_EQ(waiting_keys(m), (std::deque<uint16_t>{'d', 'i', 'r'}));
}

TEST_F(MachineTest, CreditLineTakesTheStartUpAttributeWithoutBlink) {
    struct Case {
        uint8_t start_attribute, credit_attribute;
    };
    // Bit 7 of a text attribute is the blink bit and is cleared: 0x9E becomes 0x1E and 0xF0
    // becomes 0x70. Values below 0x80 stay as they are.
    const Case cases[] = {{0x07, 0x07}, {0x1E, 0x1E}, {0x9E, 0x1E}, {0xF0, 0x70}};
    for (const Case& c : cases) {
        m.reset();
        m.fixed_clock = TEST_CLOCK;
        m.cursor_row = 12;
        m.cursor_column = 40;
        // The attribute is taken from the cell under the cursor, so the cursor is put away from
        // the corner to show that cell 0, 0 is not used instead.
        m.text[12][40].attribute = c.start_attribute;
        m.press_key(ENTER);
        EXPECT_EQ(run(), 0);
        for (int col = 0; col < 16; ++col)
            EXPECT_EQ(m.text[0][col].attribute, c.credit_attribute)
                << "start attribute " << int{c.start_attribute} << ", column " << col;
    }
}

TEST_F(MachineTest, CtrlBreakEndsWithCaretCAnEmptyBufferAndStatus255) {
    EXPECT_EQ(pc::run_demo(m,
                           [](pc::Machine& machine) {
                               // The key goes in before the break, so the empty buffer checked
                               // below shows that the break discards keys already waiting.
                               if (machine.frames_drawn == 1) machine.press_key('a');
                               if (machine.frames_drawn == 1) machine.press_ctrl_break();
                               return true;
                           }),
              255);
    EXPECT_EQ(m.frames_drawn, 1u);
    expect_text_screen(m, {"Coded by Orvalix", "^C"});
    EXPECT_EQ(m.cursor_row, 2);
    EXPECT_EQ(m.cursor_column, 0);
    EXPECT_TRUE(m.keyboard.empty());
    EXPECT_EQ(m.ctrl_break_vector, nullptr);
}

TEST_F(MachineTest, CtrlBreakDuringTheRunStillFinishesTheFrame) {
    EXPECT_EQ(pc::run_demo(m,
                           [](pc::Machine& machine) {
                               if (machine.frames_drawn == 40) machine.press_ctrl_break();
                               return true;
                           }),
              255);
    EXPECT_EQ(m.frames_drawn, 40u);
}

TEST_F(MachineTest, StartModeDecidesTheModeRestored) {
    struct Case {
        uint8_t start_mode;
        bool tall;  // 8 x 8 set loaded before the start
        uint8_t end_mode;
        int end_rows;
    };
    // Text modes 0 to 3 and 7 come back as they were; the graphics modes 4, 12h and 13h end in
    // mode 3. A screen with the 8 x 8 font gets its 50 rows back as well.
    const Case cases[] = {
        {0x00, false, 0x00, 25}, {0x01, false, 0x01, 25}, {0x02, false, 0x02, 25},
        {0x03, false, 0x03, 25}, {0x07, false, 0x07, 25}, {0x04, false, 0x03, 25},
        {0x12, false, 0x03, 25}, {0x13, false, 0x03, 25}, {0x03, true, 0x03, 50},
        {0x07, true, 0x07, 50},
    };
    for (const Case& c : cases) {
        m.reset();
        m.fixed_clock = TEST_CLOCK;
        m.set_mode(c.start_mode);
        if (c.tall) m.load_8x8_font();
        m.press_key(ENTER);
        SCOPED_TRACE(::testing::Message()
                     << "start mode " << int{c.start_mode} << (c.tall ? " tall" : ""));
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(m.mode, c.end_mode);
        EXPECT_EQ(m.text_rows, c.end_rows);
        expect_text_screen(m, {"Coded by Orvalix"});
    }
}

TEST_F(MachineTest, TextWrapsAtTheModesWidth) {
    struct Case {
        uint8_t mode;
        int characters;
        int row, column;  // the cursor afterwards
    };
    // The cursor wraps as soon as the last column is filled, not when the next character comes: in
    // 40 columns, 39 characters leave it at column 39 and the 40th moves it to row 1, column 0.
    const Case cases[] = {{0x01, 39, 0, 39}, {0x01, 40, 1, 0}, {0x01, 41, 1, 1},
                          {0x03, 41, 0, 41}, {0x03, 80, 1, 0}, {0x03, 81, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int{c.mode} << ", " << c.characters);
        // Also clears the screen and homes the cursor, so the cases do not add up.
        m.set_mode(c.mode);
        for (int i = 0; i < c.characters; ++i) m.write_text('x', 0x07);
        EXPECT_EQ(m.cursor_row, c.row);
        EXPECT_EQ(m.cursor_column, c.column);
        EXPECT_EQ(m.text_row(0).size(),
                  static_cast<size_t>(std::min(c.characters, m.text_columns())));
    }
}

TEST_F(MachineTest, CreditLineAtTheBottomOfTheScreenScrollsNothingAway) {
    // The mode restore clears the screen and homes the cursor, whatever the
    // start-up screen held.
    m.cursor_row = 24;
    m.text[24][0].character = 'X';
    m.press_key(ENTER);
    run();
    expect_text_screen(m, {"Coded by Orvalix"});
}

TEST_F(MachineTest, FramesFollowFromTheClock) {
    // Returns a copy of the visible pixels, since the next call resets the machine.
    auto window_after = [this](TimeOfDay clock, uint32_t frames) {
        m.reset();
        m.fixed_clock = clock;
        run_frames(frames);
        return std::vector<uint8_t>(pc::machine().video_memory, pc::machine().video_memory + 64000);
    };
    const auto a = window_after(TEST_CLOCK, 50);
    EXPECT_EQ(window_after(TEST_CLOCK, 50), a);
    EXPECT_NE(window_after({12, 34, 56, 79}, 50), a);

    // The run's stars are those seeded from the clock's formula after the
    // mode switch; the mode switch and the single clear leave only stars
    // and the logo.
    m.reset();
    m.fixed_clock = TEST_CLOCK;
    m.set_mode(vga::MODE_320X200_256);
    // The clock 12:34:56.78 packed from the top byte down: seconds, hundredths, hours, minutes.
    // The seed must be set before seed_star_field(), which draws on it.
    set_random_state(56u << 24 | 78u << 16 | 12u << 8 | 34u);
    seed_star_field();
    begin_animation();
    for (int frame = 0; frame < 50; ++frame) draw_frame();
    EXPECT_EQ(std::vector<uint8_t>(pc::machine().video_memory, pc::machine().video_memory + 64000),
              a);
}

TEST_F(MachineTest, StartUpOrderModeSwitchThenPaletteThenFrames) {
    // What the window and the DAC show at the end of the first frame.
    m.log_dac_writes = true;
    EXPECT_EQ(pc::run_demo(m,
                           [](pc::Machine& machine) {
                               EXPECT_EQ(machine.mode, vga::MODE_320X200_256);
                               // The 47 entries and the second write to entry 0. A reload in a
                               // later frame would add to this count.
                               EXPECT_EQ(machine.dac_writes.size(), 48u)
                                   << "the palette is loaded once";
                               EXPECT_EQ(machine.dac[0], (pc::DacColor{0, 0, 0}));
                               EXPECT_EQ(machine.dac[15], (pc::DacColor{63, 63, 63}));
                               // Ends the run after the first frame, so the checks above are made
                               // once.
                               machine.press_key(ENTER);
                               return true;
                           }),
              0);
}

TEST_F(MachineTest, FillWindowLeavesTheHiddenBytes) {
    // A value other than zero, so that bytes that were cleared can be told from those left alone.
    std::memset(pc::machine().video_memory, 0xAA, pc::VIDEO_MEMORY_BYTES);
    fill_window(0);
    // The screen takes 320 * 200 = 64000 bytes; the 1536 behind it are never shown and must keep
    // their value.
    for (unsigned i = 0; i < pc::VIDEO_MEMORY_BYTES; ++i)
        ASSERT_EQ(pc::machine().video_memory[i], i < 64000 ? 0 : 0xAA) << "offset " << i;
}

TEST_F(MachineTest, ModeSwitchTo13hClearsTheWholeWindow) {
    std::memset(pc::machine().video_memory, 0xAA, pc::VIDEO_MEMORY_BYTES);
    set_video_mode(0x13);
    // Unlike fill_window(), the mode switch clears the hidden bytes too.
    for (unsigned i = 0; i < pc::VIDEO_MEMORY_BYTES; ++i)
        ASSERT_EQ(pc::machine().video_memory[i], 0);
    EXPECT_EQ(m.dac, pc::default_vga_palette());
}

TEST_F(MachineTest, KeyboardBufferHoldsFifteenKeystrokes) {
    // The BIOS buffer is a ring of 16 places, one of which stays free so that full and empty can
    // be told apart.
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(m.press_key(static_cast<uint16_t>('a' + i)));
    EXPECT_FALSE(m.press_key('z'));
    EXPECT_EQ(m.keyboard.size(), 15u);
    // A key that finds the buffer full is refused and replaces nothing: the last one is still the
    // fifteenth, 'o'.
    EXPECT_EQ(m.keyboard.back(), 'a' + 14);
}

TEST_F(MachineTest, TextScreenScrollsAtTheBottom) {
    m.cursor_row = 24;
    // "hi" is written on the last row. The line feed cannot move the cursor lower, so the screen
    // moves up one row instead, and the new blank row takes the attribute of the character being
    // written.
    for (char ch : {'h', 'i', '\r', '\n'}) m.write_text(ch, 0x1F);
    EXPECT_EQ(m.cursor_row, 24);
    EXPECT_EQ(m.text_row(23), "hi");
    EXPECT_EQ(m.text[24][0], (pc::Cell{' ', 0x1F}));
}
