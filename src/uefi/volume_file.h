// What the test and benchmark applications under UEFI (not the demo's,
// which never writes to the disk) leave for the host: one file on the
// volume they were loaded from, then the machine powered off, which ends
// QEMU.
#pragma once

#include <stdint.h>

#include "uefi/efi.h"

// Writes `size` bytes to the file `name` in the root of the volume that
// `image` was loaded from, then powers off. A volume that cannot be written
// leaves no file, which the host reports.
[[noreturn]] void write_and_power_off(efi::Handle image, efi::SystemTable& system,
                                      const char16_t* name, const void* bytes, uint64_t size);
