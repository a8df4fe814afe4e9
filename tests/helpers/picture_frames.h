// The frames the picture tests hand to the terminal's painters and the
// sixel encoder: a window of indices and the DAC that colours them, set by
// hand or taken from a run of the demo.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "demo/program.h"
#include "desktop/terminal/cell_output.h"
#include "desktop/terminal/sixel_encoder.h"
#include "emulated_pc/host/machine.h"

namespace picture_test {

constexpr int WIDTH = vga::SCREEN_WIDTH, HEIGHT = vga::SCREEN_HEIGHT;
// The clock the demo's frames are taken at, so that they repeat.
constexpr TimeOfDay DEMO_CLOCK{21, 45, 30, 0};

// A window all index 0 under the palette the VGA starts with, until a test
// sets it otherwise.
struct Frame {
    std::vector<uint8_t> window = std::vector<uint8_t>(pc::VIDEO_MEMORY_BYTES, 0);
    pc::DacPalette dac = pc::default_vga_palette();

    void set(int x, int y, uint8_t index) { window[static_cast<size_t>(y * WIDTH + x)] = index; }
    uint8_t index(int x, int y) const { return window[static_cast<size_t>(y * WIDTH + x)]; }
    // The colour (0xRRGGBB) shown at (x, y).
    uint32_t rgb(int x, int y) const { return desktop::rgb_of(dac[index(x, y)]); }
    // For the sixel encoder; valid while the frame is.
    desktop::IndexedFrame indexed() const { return {window.data(), &dac}; }
};

// The demo's frames `wanted` (counted from 1, at least one), from one run at
// DEMO_CLOCK. The machine is left reset.
inline std::map<uint32_t, Frame> demo_frames(const std::set<uint32_t>& wanted) {
    std::map<uint32_t, Frame> frames;
    pc::Machine& m = pc::machine();
    m.reset();
    m.fixed_clock = DEMO_CLOCK;
    const uint32_t last = *wanted.rbegin();
    pc::run_demo(m, [&](const pc::Machine& machine) {
        if (wanted.contains(machine.frames_drawn)) {
            Frame& f = frames[machine.frames_drawn];
            std::memcpy(f.window.data(), machine.video_memory, f.window.size());
            f.dac = machine.dac;
        }
        return machine.frames_drawn < last;
    });
    m.reset();
    return frames;
}

// The window and palette after `frames` frames of the demo.
inline Frame demo_frame(uint32_t frames) { return demo_frames({frames})[frames]; }

}  // namespace picture_test
