// fw_cfg through its I/O ports, as on every QEMU PC.
#include "fw_cfg_access.h"

namespace fw_cfg {

namespace {

constexpr uint16_t SELECTOR_PORT = 0x510;
constexpr uint16_t DATA_PORT = 0x511;

}  // namespace

void select(uint16_t item) { asm volatile("outw %0, %1" : : "a"(item), "Nd"(SELECTOR_PORT)); }

uint8_t read_byte() {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(DATA_PORT));
    return value;
}

}  // namespace fw_cfg
