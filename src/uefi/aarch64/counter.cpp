// The generic timer's virtual count, whose rate the architecture states in
// CNTFRQ_EL0.
#include "uefi/counter.h"

namespace uefi {

uint64_t counter_now() {
    uint64_t count;
    asm volatile("isb; mrs %0, cntvct_el0" : "=r"(count));
    return count;
}

uint64_t counter_hz(const efi::BootServices&) {
    uint64_t hz;
    asm volatile("mrs %0, cntfrq_el0" : "=r"(hz));
    return hz;
}

}  // namespace uefi
