// The PC's frame as a sixel image, encoded straight from the 320 x 200
// indices: nearest-neighbour enlargement read from two tables, per band only
// the colours in it, runs as repeats, and black the image's background,
// never painted.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "emulated_pc/host/machine.h"

namespace desktop {

// A frame as the demo leaves it: `window` the 320 x 200 indices, `dac`
// their colours. Both must outlive the call they are passed to.
struct IndexedFrame {
    const uint8_t* window = nullptr;
    const pc::DacPalette* dac = nullptr;
};

// The enlargement: the source column (0..319) of each of the image's
// columns and the source row (0..199) of each of its rows. Their sizes are
// the image's width and height in pixels.
struct SixelScale {
    std::vector<int> source_column, source_row;
};

// The fewest colour registers a sixel terminal has (a VT340's).
constexpr int SIXEL_MIN_COLOUR_REGISTERS = 16;
constexpr int SIXEL_MAX_COLOUR_REGISTERS = 256;

class SixelEncoder {
  public:
    // `colour_registers`: how many registers the image may define, clamped
    // to 2..256, register 0 being black, the background. A frame with more
    // distinct lit colours than the others keeps the commonest and shows
    // each other colour as the nearest kept, so nothing lit turns black.
    explicit SixelEncoder(int colour_registers = SIXEL_MAX_COLOUR_REGISTERS);

    // Appends to `out` one whole sixel image (from the DCS to its ST) of
    // `frame` at `scale`'s size, opaque: it covers whatever was under it.
    void encode(const IndexedFrame& frame, const SixelScale& scale, std::string& out);

  private:
    // Each index's register, or BLACK for a black one.
    void assign_registers(const IndexedFrame& frame);
    // One band of six rows, after the '-'s of the empty bands before it
    // (`pending_bands`, which it updates).
    void encode_band(int top, const IndexedFrame& frame, const SixelScale& scale, std::string& out,
                     int& pending_bands);
    void select_register(int reg, std::string& out);

    static constexpr uint16_t BLACK = 0xFFFF;

    int colour_registers_;
    std::array<uint16_t, 256> register_of_index_{};
    std::array<uint32_t, SIXEL_MAX_COLOUR_REGISTERS> register_rgb_{};
    std::array<bool, SIXEL_MAX_COLOUR_REGISTERS> defined_{};

    // The image's columns as runs of one source column: its source column
    // and how many image columns it covers.
    std::vector<int> run_source_, run_width_;
    // Per register, the band's six-pixel columns by run, and where in the
    // band the register's first and last run are.
    std::vector<uint8_t> sixels_;
    std::array<int, SIXEL_MAX_COLOUR_REGISTERS> first_run_{}, last_run_{};
    std::vector<int> band_registers_;
};

}  // namespace desktop
