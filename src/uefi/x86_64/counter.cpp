// The time-stamp counter. Constant-rate on every x86-64 that boots UEFI
// firmware worth the name, but of no stated rate: measured against Stall.
#include "uefi/counter.h"

namespace uefi {

uint64_t counter_now() {
    uint32_t low, high;
    asm volatile("rdtsc" : "=a"(low), "=d"(high));
    return uint64_t{high} << 32 | low;
}

uint64_t counter_hz(const efi::BootServices& boot) {
    constexpr uint64_t MEASURE_US = 50'000;
    const uint64_t start = counter_now();
    boot.stall(MEASURE_US);
    return (counter_now() - start) * (1'000'000 / MEASURE_US);
}

}  // namespace uefi
