// A free-running counter for pacing the machine: the firmware's own timer
// ticks too coarsely (every 10 ms on some) to be the clock. Each
// architecture's file defines it.
#pragma once

#include <stdint.h>

#include "uefi/efi.h"

namespace uefi {

// The counter now.
uint64_t counter_now();

// The counter's ticks a second: read from the architecture where it says,
// else measured against the firmware's Stall once at start-up.
uint64_t counter_hz(const efi::BootServices& boot);

}  // namespace uefi
