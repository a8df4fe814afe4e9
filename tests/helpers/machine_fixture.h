// A freshly powered-on emulated PC for each test, with the clock stopped at
// a fixed time so that runs repeat.
#pragma once

#include <gtest/gtest.h>

#include "demo/program.h"
#include "emulated_pc/host/machine.h"
#include "platform/platform.h"

constexpr TimeOfDay TEST_CLOCK{12, 34, 56, 78};

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m.reset();
        m.fixed_clock = TEST_CLOCK;
    }

    // Runs the whole program with a key arriving during frame `frame`.
    std::optional<uint8_t> run_until_key_at(uint32_t frame,
                                            uint16_t keystroke = pc::ENTER_KEYSTROKE) {
        return pc::run_demo(m, [frame, keystroke](pc::Machine& machine) {
            if (machine.frames_drawn == frame) machine.press_key(keystroke);
            return true;
        });
    }

    // Runs the whole program, frames going on until a key waits.
    std::optional<uint8_t> run() {
        return pc::run_demo(m, [](pc::Machine&) { return true; });
    }

    // Runs the program for exactly `frames` frames and stops it there.
    void run_frames(uint32_t frames) {
        EXPECT_EQ(pc::run_demo(
                      m, [frames](pc::Machine& machine) { return machine.frames_drawn < frames; }),
                  std::nullopt);
    }

    pc::Machine& m = pc::machine();
};

// The window's pixel at (column, row).
inline uint8_t pixel(int column, int row) { return pc::machine().video_memory[row * 320 + column]; }
