// QEMU's firmware configuration interface as each architecture reaches it:
// a 16-bit item selector, then the item's bytes one by one.
#pragma once

#include <stdint.h>

namespace fw_cfg {

void select(uint16_t item);
uint8_t read_byte();

}  // namespace fw_cfg
