// fw_cfg in memory, where QEMU's arm64 virt machine puts it: the data
// register first, the selector (big-endian) 8 bytes on. The firmware maps it
// as device memory, as its own fw_cfg driver reads it there.
#include "fw_cfg_access.h"

namespace fw_cfg {

namespace {

constexpr uintptr_t BASE = 0x09020000;
constexpr uintptr_t DATA = BASE;
constexpr uintptr_t SELECTOR = BASE + 8;

}  // namespace

void select(uint16_t item) {
    *reinterpret_cast<volatile uint16_t*>(SELECTOR) = __builtin_bswap16(item);
}

uint8_t read_byte() { return *reinterpret_cast<volatile uint8_t*>(DATA); }

}  // namespace fw_cfg
