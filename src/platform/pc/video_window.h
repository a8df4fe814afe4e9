// The mode-13h window at segment A000h, reached through FS, which the
// start-up code loads once and nothing else changes.
//
// Caveats: the code is 32-bit code run in real mode, so offsets go in 32-bit
// registers with their top half zero (a uint16_t widened), or the access
// faults past 64 KiB. The string copy uses 16-bit SI, DI and CX (the default
// address size of 16-bit code), borrowing ES for the window's segment.
#pragma once

#include <stdint.h>

// The assembly of a string instruction (`rep movsb`, `rep stosl`) that
// writes at ES:DI, run with ES borrowed for the window and given back.
#define WINDOW_STRING_OPERATION(instruction) \
    "pushw %%es\n\tpushw %%fs\n\tpopw %%es\n\tcld\n\t" instruction "\n\tpopw %%es"

inline uint8_t window_read(uint16_t offset) {
    uint8_t value;
    asm volatile("movb %%fs:(%1), %0" : "=q"(value) : "r"(uint32_t{offset}) : "memory");
    return value;
}

inline void window_write(uint16_t offset, uint8_t value) {
    asm volatile("movb %1, %%fs:(%0)" : : "r"(uint32_t{offset}), "q"(value) : "memory");
}

// By double words, then the last count % 4 bytes: a 386 moves four bytes in
// about the time of one, and the logo's rows are copied every frame.
inline void copy_to_window(uint16_t offset, const uint8_t* source, uint16_t count) {
    uint32_t di = offset, si = reinterpret_cast<uint32_t>(source), cx = count / 4u;
    asm volatile(WINDOW_STRING_OPERATION("rep movsl\n\tmovw %3, %%cx\n\trep movsb")
                 : "+D"(di), "+S"(si), "+c"(cx)
                 : "ri"(static_cast<uint16_t>(count % 4u))
                 : "memory");
}
