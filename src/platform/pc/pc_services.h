// The PC's BIOS services, the VGA's ports and the memory below 1 MiB that
// both the DOS program and the bare PC reach, one small inline-asm function
// each. Shared by both platforms and the DOS test helpers; what needs DOS
// itself is in dos/dos_calls.h.
//
// Caveats that hold for all of them: the code is 32-bit code run in real
// mode (operand-size prefixes), so values go in and out through 16-bit
// register halves; BIOSes are free to change BP during video services, so
// each call saves it; flags are always clobbered. The video BIOS (INT 10h)
// may change any other general register too, so each INT 10h wrapper passes
// its registers in-out and lists every other one as clobbered, alike.
#pragma once

#include <stdint.h>

#include "platform/vga.h"

namespace pc {

constexpr uint16_t TEXT_SEGMENT_COLOUR = 0xB800;
constexpr uint16_t TEXT_SEGMENT_MONO = 0xB000;
constexpr uint16_t BIOS_DATA_SEGMENT = 0x0040;
constexpr uint16_t BDA_TICK_COUNT = 0x006C;
constexpr uint16_t BDA_ROWS_MINUS_ONE = 0x0084;

// The keyboard BIOS's Ctrl-Break interrupt, whose number is passed around
// rather than spelt out in a service's assembly.
constexpr uint8_t INT_CTRL_BREAK = 0x1B;

inline void port_out(uint16_t port, uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "d"(port));
}

inline void port_out_word(uint16_t port, uint16_t value) {
    asm volatile("outw %0, %1" : : "a"(value), "d"(port));
}

inline uint8_t port_in(uint16_t port) {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "d"(port));
    return value;
}

// One DAC entry: its index, then red, green and blue (6-bit levels).
inline void vga_write_dac_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    port_out(vga::DAC_WRITE_INDEX, index);
    port_out(vga::DAC_DATA, red);
    port_out(vga::DAC_DATA, green);
    port_out(vga::DAC_DATA, blue);
}

// The whole DAC read back through its ports, as starfield-capture --raw
// writes it: red, green and blue of entry 0, then of entry 1, and so on,
// vga::DAC_BYTES levels, each passed to `take` as take(place, level). The
// DAC steps its own read index, so `take` must not touch the DAC's ports.
// A template, so that each caller's `take` is compiled into the loop.
template <typename Take>
inline void vga_read_dac(Take take) {
    port_out(vga::DAC_READ_INDEX, 0);
    for (unsigned place = 0; place < vga::DAC_BYTES; ++place) take(place, port_in(vga::DAC_DATA));
}

// Video BIOS 00h. Bit 7 of the mode keeps the screen's contents.
inline void bios_set_video_mode(uint8_t mode) {
    uint16_t ax = mode;  // AH = 00h
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax)
                 :
                 : "cc", "memory", "ebx", "ecx", "edx", "esi", "edi");
}

struct VideoState {
    uint8_t mode;  // bit 7 set when the last switch kept the contents
    uint8_t columns;
    uint8_t page;
};

// Video BIOS 0Fh.
inline VideoState bios_get_video_state() {
    uint16_t ax = 0x0F00, bx = 0;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx)
                 :
                 : "cc", "memory", "ecx", "edx", "esi", "edi");
    return {static_cast<uint8_t>(ax), static_cast<uint8_t>(ax >> 8), static_cast<uint8_t>(bx >> 8)};
}

// Video BIOS 08h: character (low byte) and attribute (high byte) at the
// cursor of `page`.
inline uint16_t bios_read_char_attribute(uint8_t page) {
    uint16_t ax = 0x0800, bx = uint16_t(page << 8);
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx)
                 :
                 : "cc", "memory", "ecx", "edx", "esi", "edi");
    return ax;
}

// Video BIOS 09h: `character` in `attribute` at the cursor; the cursor
// stays where it is.
inline void bios_write_char_attribute(char character, uint8_t attribute, uint8_t page) {
    uint16_t ax = uint16_t(0x0900 | uint8_t(character)), bx = uint16_t(page << 8 | attribute),
             cx = 1;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx), "+c"(cx)
                 :
                 : "cc", "memory", "edx", "esi", "edi");
}

// Video BIOS 0Eh: teletype output; moves the cursor, handles CR, LF,
// wrapping and scrolling, and keeps the attribute already in the cell.
inline void bios_teletype(char character, uint8_t page) {
    uint16_t ax = uint16_t(0x0E00 | uint8_t(character)), bx = uint16_t(page << 8);
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx)
                 :
                 : "cc", "memory", "ecx", "edx", "esi", "edi");
}

// Video BIOS 11h/12h: load the 8 x 8 character set into block 0 and
// recompute the rows (50 on VGA).
inline void bios_load_8x8_font() {
    uint16_t ax = 0x1112, bx = 0;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx)
                 :
                 : "cc", "memory", "ecx", "edx", "esi", "edi");
}

// The byte at segment:offset, borrowing ES.
inline uint8_t far_read_byte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("pushw %%es\n\tmovw %2, %%es\n\tmovb %%es:(%1), %0\n\tpopw %%es"
                 : "=q"(value)
                 : "r"(uint32_t{offset}), "r"(segment)
                 : "memory");
    return value;
}

// A byte of the BIOS data area at 0040:offset.
inline uint8_t bios_data_byte(uint16_t offset) { return far_read_byte(BIOS_DATA_SEGMENT, offset); }

// Keyboard BIOS 01h: whether a keystroke waits; it is not removed.
inline bool bios_key_waiting() {
    uint8_t none;
    asm volatile("movb $0x01, %%ah\n\tint $0x16\n\tsetz %0" : "=q"(none) : : "eax", "cc");
    return !none;
}

// Keyboard BIOS 00h: takes the next keystroke, waiting for one.
inline uint16_t bios_read_key() {
    uint16_t ax = 0;
    asm volatile("int $0x16" : "+a"(ax) : : "cc");
    return ax;
}

// Keyboard BIOS 05h: stores a keystroke as if typed; false when full.
inline bool bios_store_key(uint16_t keystroke) {
    uint16_t ax = 0x0500;
    asm volatile("int $0x16" : "+a"(ax) : "c"(keystroke) : "cc");
    return (ax & 0xFF) == 0;
}

// BIOS time of day 00h: the timer ticks since midnight (about 18.2 a
// second, 1,573,040 a day). Reading it clears the BIOS's midnight flag,
// which nothing here counts days by.
inline uint32_t bios_ticks_since_midnight() {
    uint16_t ax = 0, cx, dx;
    asm volatile("int $0x1A" : "+a"(ax), "=c"(cx), "=d"(dx) : : "cc");
    return uint32_t{cx} << 16 | dx;
}

struct FarPointer {
    uint16_t offset, segment;
};

// The interrupt vector table at 0000:0000, read and written directly where
// there is no DOS to ask. The new vector goes in with one 32-bit store, so
// that no interrupt can find it half written.
inline FarPointer ivt_get_vector(uint8_t number) {
    uint32_t vector;
    asm volatile("pushw %%es\n\tmovw %2, %%es\n\tmovl %%es:(%1), %0\n\tpopw %%es"
                 : "=r"(vector)
                 : "r"(uint32_t{number} * 4u), "r"(uint16_t{0})
                 : "memory");
    return {static_cast<uint16_t>(vector), static_cast<uint16_t>(vector >> 16)};
}

inline void ivt_set_vector(uint8_t number, FarPointer handler) {
    const uint32_t vector = uint32_t{handler.segment} << 16 | handler.offset;
    asm volatile("pushw %%es\n\tmovw %2, %%es\n\tmovl %0, %%es:(%1)\n\tpopw %%es"
                 :
                 : "r"(vector), "r"(uint32_t{number} * 4u), "r"(uint16_t{0})
                 : "memory");
}

// The segment this program runs in: one for code, data and stack, as a .COM
// has, on DOS and on the bare PC alike.
inline uint16_t own_segment() {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// A handler of this program as a far pointer (it is in the program's one
// segment).
inline FarPointer own_address(void (*handler)()) {
    return {static_cast<uint16_t>(reinterpret_cast<uint32_t>(handler)), own_segment()};
}

// Halts with interrupts on, for good: the keyboard BIOS still runs, so
// Ctrl+Alt+Del restarts the machine.
[[noreturn]] inline void halt_forever() {
    for (;;) asm volatile("sti\n\thlt");
}

}  // namespace pc
