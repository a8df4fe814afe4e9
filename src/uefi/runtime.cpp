// What the compiler asks of a library that a UEFI application, linked with
// none, has to give itself for the run on the firmware (firmware_run.h).
#include <stddef.h>

// Floating point is used (the pacing's seconds): the Microsoft ABI's
// toolchains look for this symbol then. Its value is the one the Microsoft
// C runtime gives it. Being initialised, it also gives the .data section,
// into which the linker merges the zeroed data, bytes in the file: shim's
// loader refuses a .data section that has none as malformed.
extern "C" int _fltused = 0x9875;

// The presenter's displays and memories have virtual destructors, whose
// deleting forms name these; nothing here is made with new, so nothing is
// deleted.
void operator delete(void*) noexcept { __builtin_trap(); }
void operator delete(void*, size_t) noexcept { __builtin_trap(); }
