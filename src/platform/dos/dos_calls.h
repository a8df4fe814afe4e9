// The DOS services (INT 21h) that the DOS program and its test helpers
// use, one small inline-asm function each, with the caveats of
// pc/pc_services.h. Nothing here may reach the bare PC, which has no DOS.
#pragma once

#include <stdint.h>

#include "platform/pc/pc_services.h"

namespace dos {

// DOS's Ctrl-C interrupt, which DOS calls when it finds Ctrl-C waiting.
constexpr uint8_t INT_CTRL_C = 0x23;

struct DosTime {
    uint8_t hours, minutes, seconds, hundredths;
};

// DOS 2Ch.
inline DosTime dos_get_time() {
    uint16_t cx, dx;
    asm volatile("movb $0x2C, %%ah\n\tint $0x21" : "=c"(cx), "=d"(dx) : : "eax", "cc");
    return {static_cast<uint8_t>(cx >> 8), static_cast<uint8_t>(cx), static_cast<uint8_t>(dx >> 8),
            static_cast<uint8_t>(dx)};
}

// DOS 35h.
inline pc::FarPointer dos_get_vector(uint8_t number) {
    uint16_t bx, es;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es"
                 : "=b"(bx), "=r"(es)
                 : "a"(uint16_t(0x3500 | number))
                 : "cc");
    return {bx, es};
}

// DOS 25h.
inline void dos_set_vector(uint8_t number, pc::FarPointer handler) {
    asm volatile("pushw %%ds\n\tmovw %2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(uint16_t(0x2500 | number)), "d"(handler.offset), "r"(handler.segment)
                 : "cc", "memory");
}

// DOS 4Ch.
[[noreturn]] inline void dos_exit(uint8_t code) {
    asm volatile("int $0x21" : : "a"(uint16_t(0x4C00 | code)));
    __builtin_unreachable();
}

// DOS 3Ch: a new, empty file; the handle.
inline uint16_t dos_create(const char* name) {
    uint16_t handle;
    asm volatile("int $0x21"
                 : "=a"(handle)
                 : "a"(uint16_t{0x3C00}), "c"(uint16_t{0}), "d"(name)
                 : "cc", "memory");
    return handle;
}

// DOS 40h.
inline void dos_write(uint16_t handle, const void* data, uint16_t length) {
    uint16_t ax;
    asm volatile("int $0x21"
                 : "=a"(ax)
                 : "a"(uint16_t{0x4000}), "b"(handle), "c"(length), "d"(data)
                 : "cc", "memory");
}

// DOS 3Eh.
inline void dos_close(uint16_t handle) {
    uint16_t ax;
    asm volatile("int $0x21" : "=a"(ax) : "a"(uint16_t{0x3E00}), "b"(handle) : "cc", "memory");
}

}  // namespace dos
