// The frame a screen showed last, to tell what a new frame changes. A
// screen commits a frame only once it has been sent, so that a frame that
// could not be drawn is drawn again rather than taken as shown.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "emulated_pc/host/machine.h"

namespace front_end {

class FrameTracker {
  public:
    static constexpr int PIXELS = vga::SCREEN_WIDTH * vga::SCREEN_HEIGHT;

    // Whether nothing counts as shown: the next frame is drawn whole.
    bool nothing_shown() const { return !shown_; }
    // Whether the frame (`window`: its visible bytes; `dac`: their colours)
    // differs from the one shown, or nothing is.
    bool changed(const uint8_t* window, const pc::DacPalette& dac) const {
        return palette_changed(dac) || std::memcmp(window, window_.data(), PIXELS) != 0;
    }
    bool palette_changed(const pc::DacPalette& dac) const { return !shown_ || dac != dac_; }
    // The visible bytes shown last; only while something is shown.
    const uint8_t* shown_window() const { return window_.data(); }

    // The frame has been sent.
    void commit(const uint8_t* window, const pc::DacPalette& dac) {
        std::memcpy(window_.data(), window, PIXELS);
        dac_ = dac;
        shown_ = true;
    }
    // The screen lost what it showed (a new size, a cleared screen).
    void forget() { shown_ = false; }

  private:
    std::vector<uint8_t> window_ = std::vector<uint8_t>(PIXELS);
    pc::DacPalette dac_{};
    bool shown_ = false;
};

}  // namespace front_end
