// A screen of the tests' own for the machine loop (run_machine, run_saver):
// it notes what the loop asks of it, and can do at one frame's end what a
// user, the system or a screensaver's window would.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/loop/machine_loop.h"

namespace loop_test {

class FakeScreen final : public desktop::Screen {
  public:
    uint32_t key_at_frame = 0;     // a key arrives in the screen's input then, if none waits
    bool key_every_frame = false;  // or one is typed at every frame's end, as at a saver
    uint32_t raise_at_frame = 0;   // and this signal is raised then
    int signal_to_raise = 0;
    size_t gone_after_runs = 0;  // the screen goes once this many runs were replaced; 0 never

    std::vector<std::string> calls;    // "mode N", "show N", "ended <text row 0>"
    std::vector<int> modes;            // each mode switch's mode
    std::vector<uint32_t> run_frames;  // frames of each run that was replaced
    uint32_t frames_this_run = 0;

    void mode_set(const pc::Machine& m) override {
        calls.push_back("mode " + std::to_string(m.mode));
        modes.push_back(m.mode);
        if (frames_this_run != 0) run_frames.push_back(frames_this_run);
        frames_this_run = 0;
    }
    void show(const pc::Machine& m) override {
        calls.push_back("show " + std::to_string(m.frames_drawn));
    }
    bool take_input(pc::Machine& m) override {
        frames_this_run = m.frames_drawn;
        if (key_every_frame)
            m.press_key('q');
        else if (m.frames_drawn == key_at_frame && m.keyboard.empty())
            m.press_key('q');
        if (m.frames_drawn == raise_at_frame && signal_to_raise != 0) {
            std::raise(signal_to_raise);
            signal_to_raise = 0;
        }
        return false;
    }
    void wait(int, bool) override {}
    void program_ended(const pc::Machine& m) override { calls.push_back("ended " + m.text_row(0)); }
    bool gone() const override {
        return gone_after_runs != 0 && run_frames.size() >= gone_after_runs;
    }
};

// A run that never waits for the clock: frames as fast as the host goes.
inline desktop::Settings as_fast_as_it_goes() {
    desktop::Settings settings;
    settings.frames_per_second = 0;
    return settings;
}

}  // namespace loop_test
