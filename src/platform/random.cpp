// The run's pseudo-random sequence. The same on every target, so that a given
// time of day draws the same frames everywhere.
#include "platform.h"

namespace {

constexpr uint32_t LCG_MULTIPLIER = 134775813u;
constexpr uint32_t LCG_INCREMENT = 1u;

uint32_t state;

}  // namespace

uint32_t random_state() { return state; }

void set_random_state(uint32_t new_state) { state = new_state; }

void seed_random_from_clock() {
    const TimeOfDay now = read_time_of_day();
    state = uint32_t{now.seconds} << 24 | uint32_t{now.hundredths} << 16 |
            uint32_t{now.hours} << 8 | now.minutes;
}

uint16_t random_below(uint16_t n) {
    state = state * LCG_MULTIPLIER + LCG_INCREMENT;
    // Bits 32 to 47 of the product (n has 16 bits, so the product has at
    // most 48): a 32 x 32 -> 64 multiply, which i386 does in one
    // instruction, so no helper library is needed.
    return static_cast<uint16_t>((uint64_t{state} * n) >> 32);
}
