# Start-up code of a flat .COM: DOS loads the file at offset 100h with CS,
# DS, ES and SS all on the program's segment and SP near the segment's top.
#
# The program is 32-bit code run in real mode, so it needs a 386. Everything
# up to cpu_checked is plain 8086 code (no operand- or address-size prefix,
# no instruction newer than the 8086), so that an older CPU gets a message
# rather than a crash; a test disassembles it to hold that.
#include "platform/pc/machine_checks.inc"

    .code16
    .section .start, "ax"
    .globl _start
_start:
    cld
    check_386 not_386

    # DOS gives a .COM the largest free block and notes in the PSP (offset
    # 2) the segment just past it. The stack starts at the top of our 64 KiB
    # segment, so all of it must be ours: after resident programs it may not
    # be, and then nothing may be written, the screen and vectors included.
    mov 2, %ax
    mov %cs, %dx
    sub %dx, %ax
    cmp $0x1000, %ax
    jb not_enough_memory

#ifdef START_WITHOUT_VGA_CHECK
    jmp cpu_checked
#endif
    check_vga cpu_checked
not_vga:
    mov $needs_vga, %dx
    mov $needs_vga_end - needs_vga, %cx
    jmp refuse

not_386:
    mov $needs_386, %dx
    mov $needs_386_end - needs_386, %cx
    jmp refuse
not_enough_memory:
    mov $needs_memory, %dx
    mov $needs_memory_end - needs_memory, %cx
# One line (DS:DX, CX bytes) on standard error through DOS, then exit 1.
refuse:
    mov $0x4000, %ax
    mov $2, %bx
    int $0x21
    mov $0x4C01, %ax
    int $0x21

    .section .rodata
needs_386:
    .ascii "Needs a 386 or later\r\n"
needs_386_end:
needs_memory:
    .ascii "Not enough memory: 64 KiB needed\r\n"
needs_memory_end:
needs_vga:
    .ascii "Needs a VGA\r\n"
needs_vga_end:

    .section .start, "ax"
    .globl cpu_checked
cpu_checked:
    .code16gcc
    enter_program
    # program_entry does not return; should it, end the process.
    movw $0x4C00, %ax
    int $0x21
